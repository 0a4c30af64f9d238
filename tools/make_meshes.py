#!/usr/bin/env python3
"""Builds the game's own meshes as OBJ files: content/meshes/*.obj.

Run from the repository root (Python 3 standard library only):

    tools/make_meshes.py

The meshes here are the ones every level shares: the ground's tiled sheet,
square tiles, house shells of one to four storeys, a gable roof and the four
van bodies. tools/make_levels.py writes each level's road and pavement
strips with the same writer (`Mesh`). A mesh is scaled by its renderer's
`size`, so the shared ones are one unit across and centred like the
renderer's box. Texture coordinates follow the OBJ rule (v up) and run past
1 where a texture repeats; each face has its own normal, so edges stay sharp.
The output is checked in, so a build never runs this.
"""
import math
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "content", "meshes")


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def norm(a):
    n = math.sqrt(dot(a, a)) or 1.0
    return (a[0] / n, a[1] / n, a[2] / n)


class Mesh:
    """Triangles with texture coordinates and a normal per face, given in
    the game's coordinates and written counter-clockwise (in the file's
    right-handed frame) seen from the side the normal points to."""

    def __init__(self):
        self.v, self.vt, self.vn, self.f = [], [], [], []

    def poly(self, pts, uvs, outward=None):
        """A flat convex polygon; `outward` (a direction) picks its front."""
        n = norm(cross(sub(pts[1], pts[0]), sub(pts[2], pts[0])))
        if outward is not None and dot(n, outward) < 0:
            pts, uvs, n = pts[::-1], uvs[::-1], (-n[0], -n[1], -n[2])
        base_v, base_t = len(self.v), len(self.vt)
        self.v += [tuple(p) for p in pts]
        self.vt += [tuple(t) for t in uvs]
        self.vn.append(n)
        ni = len(self.vn)
        idx = [(base_v + i + 1, base_t + i + 1) for i in range(len(pts))]
        for i in range(1, len(pts) - 1):
            self.f.append((idx[0], idx[i], idx[i + 1], ni))

    def text(self, comment):
        out = ["# " + comment, "# Written by tools/make_meshes.py; do not edit by hand."]
        # The game's x runs to the right of +z (left-handed); an OBJ file is
        # right-handed, so x is mirrored on the way out, which turns the
        # winding round too.
        out += ["v %.4f %.4f %.4f" % (-p[0], p[1], p[2]) for p in self.v]
        out += ["vt %.4f %.4f" % t for t in self.vt]
        out += ["vn %.4f %.4f %.4f" % (-n[0], n[1], n[2]) for n in self.vn]
        for a, b, c, n in self.f:
            out.append("f %d/%d/%d %d/%d/%d %d/%d/%d" % (a[0], a[1], n, c[0], c[1], n, b[0], b[1], n))
        return "\n".join(out) + "\n"

    def write(self, path, comment):
        with open(path, "w") as f:
            f.write(self.text(comment))


def box(m, centre, size, uv_scale=(1, 1), faces="xyz"):
    """A box's faces, each mapped 0..uv_scale."""
    cx, cy, cz = centre
    hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2
    su, sv = uv_scale
    uv = [(0, 0), (su, 0), (su, sv), (0, sv)]
    for axis in faces:
        for s in (-1, 1):
            if axis == "x":
                pts = [(cx + s * hx, cy - hy, cz - hz), (cx + s * hx, cy - hy, cz + hz), (cx + s * hx, cy + hy, cz + hz), (cx + s * hx, cy + hy, cz - hz)]
                out = (s, 0, 0)
            elif axis == "y":
                pts = [(cx - hx, cy + s * hy, cz - hz), (cx + hx, cy + s * hy, cz - hz), (cx + hx, cy + s * hy, cz + hz), (cx - hx, cy + s * hy, cz + hz)]
                out = (0, s, 0)
            else:
                pts = [(cx - hx, cy - hy, cz + s * hz), (cx + hx, cy - hy, cz + s * hz), (cx + hx, cy + hy, cz + s * hz), (cx - hx, cy + hy, cz + s * hz)]
                out = (0, 0, s)
            m.poly(pts, uv, out)


def sheet(cells, repeat):
    """A flat unit square facing up, split in cells x cells, its texture
    repeated `repeat` times across."""
    m = Mesh()
    for i in range(cells):
        for j in range(cells):
            x0, x1 = -0.5 + i / cells, -0.5 + (i + 1) / cells
            z0, z1 = -0.5 + j / cells, -0.5 + (j + 1) / cells
            u0, u1 = repeat * i / cells, repeat * (i + 1) / cells
            v0, v1 = repeat * j / cells, repeat * (j + 1) / cells
            m.poly([(x0, 0, z0), (x1, 0, z0), (x1, 0, z1), (x0, 0, z1)], [(u0, v0), (u1, v0), (u1, v1), (u0, v1)], (0, 1, 0))
    return m


def house(storeys):
    """The four walls of a house one unit across, centred, storey above
    storey: the facade texture's lower half is the ground storey, its upper
    half the one above. The long walls (x) show three bays, the short ones
    two."""
    m = Mesh()
    h = 1.0 / storeys
    for k in range(storeys):
        y0, y1 = -0.5 + k * h, -0.5 + (k + 1) * h
        v0, v1 = (0.0, 0.5) if k == 0 else (0.5, 1.0)
        for axis in ("x", "z"):
            bays = 1.0 if axis == "x" else 1.5  # two bays to a texture
            for s in (-1, 1):
                if axis == "z":
                    pts = [(-0.5 * s, y0, 0.5 * s), (0.5 * s, y0, 0.5 * s), (0.5 * s, y1, 0.5 * s), (-0.5 * s, y1, 0.5 * s)]
                    out = (0, 0, s)
                else:
                    pts = [(0.5 * s, y0, 0.5 * s), (0.5 * s, y0, -0.5 * s), (0.5 * s, y1, -0.5 * s), (0.5 * s, y1, 0.5 * s)]
                    out = (s, 0, 0)
                m.poly(pts, [(0, v0), (bays, v0), (bays, v1), (0, v1)], out)
    return m


def gable_roof():
    """A pitched roof one unit across standing on y = 0, its ridge along z
    at y = 1; the eaves overhang a little."""
    m = Mesh()
    e = 0.56
    for s in (-1, 1):
        pts = [(s * e, -0.05, -e), (s * e, -0.05, e), (0, 1, e), (0, 1, -e)]
        m.poly(pts, [(0, 0), (3, 0), (3, 2), (0, 2)], (s, 1, 0))
    for s in (-1, 1):
        m.poly([(-0.5, 0, s * 0.5), (0.5, 0, s * 0.5), (0, 0.95, s * 0.5)], [(0, 0), (2, 0), (1, 1.5)], (0, 0, s))
    return m


# The four van bodies, one unit across, long and high (the renderer's size
# stretches them to the body's 2.1 x 1.8 x 5.2 m), front to +z, seen from
# the side as convex pieces (z, y): the minibus, a one-box with a sloped
# windscreen; the panel van with its bonnet before a tall load box; the
# high roof over a low cab; the people carrier, low with a long windscreen.
VANS = {
    "van0": [[(-0.5, -0.5), (-0.5, 0.5), (0.3, 0.5), (0.48, 0.05), (0.5, -0.15), (0.5, -0.5)]],
    "van1": [[(-0.5, -0.5), (-0.5, 0.55), (0.2, 0.55), (0.32, 0.02), (0.32, -0.5)],
             [(0.3, -0.5), (0.3, 0.02), (0.46, -0.04), (0.5, -0.15), (0.5, -0.5)]],
    "van2": [[(-0.5, -0.5), (-0.5, 0.8), (0.16, 0.8), (0.3, 0.5), (0.3, -0.5)],
             [(0.28, -0.5), (0.28, 0.5), (0.34, 0.5), (0.48, 0.02), (0.5, -0.2), (0.5, -0.5)]],
    "van3": [[(-0.5, -0.5), (-0.5, 0.25), (-0.44, 0.35), (0.12, 0.35), (0.45, -0.05), (0.5, -0.2), (0.5, -0.5)]],
}


def van(pieces):
    """Each side piece extruded across the van, with its outline as the
    band of roof, windscreen, nose, floor and back (hidden faces between
    two pieces are left in: nothing sees them)."""
    m = Mesh()
    for piece in pieces:
        cz = sum(p[0] for p in piece) / len(piece)
        cy = sum(p[1] for p in piece) / len(piece)
        for sx in (-0.5, 0.5):
            m.poly([(sx, y, z) for z, y in piece], [(z + 0.5, y + 0.5) for z, y in piece], (sx, 0, 0))
        for (z0, y0), (z1, y1) in zip(piece, piece[1:] + piece[:1]):
            out = (0, (y0 + y1) / 2 - cy, (z0 + z1) / 2 - cz)
            m.poly([(-0.5, y0, z0), (0.5, y0, z0), (0.5, y1, z1), (-0.5, y1, z1)], [(0, 0), (1, 0), (1, 1), (0, 1)], out)
    return m


def main():
    os.makedirs(OUT, exist_ok=True)
    # The grounds are one cell each: light and fog are worked out at every
    # pixel, so more corners would only cost their vertices and triangles.
    sheet(1, 600).write(os.path.join(OUT, "ground.obj"), "The ground: a unit sheet, its texture 600 times across.")
    sheet(1, 240).write(os.path.join(OUT, "ground_level.obj"), "A level's ground: a unit sheet, its texture 240 times across.")
    sheet(4, 1).write(os.path.join(OUT, "tile.obj"), "A unit tile facing up, its texture once across.")
    sheet(8, 6).write(os.path.join(OUT, "tile6.obj"), "A unit tile facing up, its texture six times across.")
    for k in range(1, 5):
        house(k).write(os.path.join(OUT, "house%d.obj" % k), "The walls of a house of %d storeys." % k)
    for name, pieces in VANS.items():
        van(pieces).write(os.path.join(OUT, name + ".obj"), "A van body (%s)." % name)
    gable_roof().write(os.path.join(OUT, "roof_gable.obj"), "A gable roof.")
    print("content/meshes: ground, tiles, houses, roof")


if __name__ == "__main__":
    main()
