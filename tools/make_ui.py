#!/usr/bin/env python3
"""Makes the menu's small pictures: content/ui/*.png.

Run from anywhere (Python 3 standard library only):

    tools/make_ui.py            # writes every picture
    tools/make_ui.py --list     # prints what it would write, writes nothing

The pictures are drawn here from circles, boxes and polygons, four samples a
pixel for smooth edges, and written as RGBA PNG with zlib and struct. Faces
of the profile, the padlock of locked levels, vans and drivers, the ticks of
claimed daily rewards, and the weather tiles of the weather screen. The output
is checked in, so a build never runs this; the same run always writes the
same bytes.
"""
import math
import os
import struct
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "content", "ui")
SAMPLES = ((0.25, 0.25), (0.75, 0.25), (0.25, 0.75), (0.75, 0.75))


# Shapes: each is (inside(x, y) -> bool, colour (r, g, b, a) in 0..255).
def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1


def box(x0, y0, x1, y1, radius=0):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        if radius <= 0:
            return True
        cx = min(max(x, x0 + radius), x1 - radius)
        cy = min(max(y, y0 + radius), y1 - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius
    return inside


def ring(cx, cy, r0, r1):
    return lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1


def polygon(points):
    def inside(x, y):
        hit = False
        n = len(points)
        for i in range(n):
            (ax, ay), (bx, by) = points[i], points[(i + 1) % n]
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                hit = not hit
        return hit
    return inside


def thick_line(ax, ay, bx, by, width):
    dx, dy = bx - ax, by - ay
    length = math.hypot(dx, dy)
    nx, ny = -dy / length * width / 2, dx / length * width / 2
    return polygon([(ax + nx, ay + ny), (bx + nx, by + ny), (bx - nx, by - ny), (ax - nx, ay - ny)])


def both(a, b):
    return lambda x, y: a(x, y) and b(x, y)


def but_not(a, b):
    return lambda x, y: a(x, y) and not b(x, y)


def render(width, height, shapes):
    """Paints the shapes in order over a transparent picture."""
    rows = []
    for py in range(height):
        row = bytearray()
        for px in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sx, sy in SAMPLES:
                x, y = px + sx, py + sy
                r = g = b = a = 0.0
                for inside, (cr, cg, cb, ca) in shapes:
                    if inside(x, y):
                        t = ca / 255.0
                        r, g, b = r + (cr - r) * t, g + (cg - g) * t, b + (cb - b) * t
                        a = a + (1 - a) * t
                # Premultiply so that edges average without dark fringes.
                acc[0] += r * a
                acc[1] += g * a
                acc[2] += b * a
                acc[3] += a
            n = len(SAMPLES)
            alpha = acc[3] / n
            if alpha > 0:
                row += bytes(int(min(255, c / n / alpha + 0.5)) for c in acc[:3])
            else:
                row += b"\0\0\0"
            row.append(int(alpha * 255 + 0.5))
        rows.append(bytes(row))
    return width, height, rows


def png(picture):
    width, height, rows = picture
    raw = b"".join(b"\0" + r for r in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


# ---------------------------------------------------------------- the faces
# Each face: tile colour, skin, hair colour, hair style, whether it smiles
# with teeth. Styles: "short", "long", "bun", "cap".
FACES = [
    ((70, 130, 200), (241, 200, 160), (90, 60, 30), "short"),
    ((220, 110, 130), (200, 150, 110), (30, 25, 25), "long"),
    ((90, 170, 110), (150, 100, 70), (20, 20, 20), "cap"),
    ((240, 170, 60), (250, 215, 185), (200, 80, 40), "bun"),
]


def face(tile, skin, hair, style, size=128):
    s = size / 128.0
    op = lambda c: (c[0], c[1], c[2], 255)  # noqa: E731
    shapes = [(box(0, 0, size, size, 22 * s), op(tile))]
    shapes.append((ellipse(64 * s, 150 * s, 50 * s, 40 * s), op((250, 250, 250))))   # shirt
    shapes.append((box(54 * s, 92 * s, 74 * s, 118 * s), op(skin)))                   # neck
    if style == "long":
        shapes.append((box(26 * s, 40 * s, 102 * s, 112 * s, 18 * s), op(hair)))
    shapes.append((ellipse(64 * s, 64 * s, 34 * s, 40 * s), op(skin)))                # head
    shapes.append((circle(30 * s, 66 * s, 7 * s), op(skin)))                           # ears
    shapes.append((circle(98 * s, 66 * s, 7 * s), op(skin)))
    top = ellipse(64 * s, 48 * s, 36 * s, 28 * s)
    if style == "cap":
        shapes.append((but_not(top, box(0, 44 * s, size, size)), op((220, 60, 50))))
        shapes.append((box(60 * s, 38 * s, 108 * s, 48 * s, 5 * s), op((190, 45, 40))))
    else:
        shapes.append((but_not(top, box(0, 46 * s, size, size)), op(hair)))
        shapes.append((ellipse(44 * s, 44 * s, 18 * s, 10 * s), op(hair)))
        if style == "bun":
            shapes.append((circle(64 * s, 18 * s, 14 * s), op(hair)))
    for ex in (50, 78):
        shapes.append((circle(ex * s, 66 * s, 5 * s), op((40, 35, 35))))
        shapes.append((circle((ex + 1.5) * s, 64.5 * s, 1.6 * s), op((255, 255, 255))))
    smile = both(ring(64 * s, 76 * s, 12 * s, 16 * s), box(0, 80 * s, size, size))
    shapes.append((smile, op((160, 60, 60))))
    shapes.append((circle(44 * s, 82 * s, 5 * s), (240, 120, 120, 90)))              # cheeks
    shapes.append((circle(84 * s, 82 * s, 5 * s), (240, 120, 120, 90)))
    return render(size, size, shapes)


# ------------------------------------------------------------------- icons
def padlock(size=64):
    s = size / 64.0
    gold = (250, 200, 60, 255)
    dark = (120, 80, 20, 255)
    return render(size, size, [
        (both(ring(32 * s, 26 * s, 11 * s, 17 * s), box(0, 0, size, 28 * s)), (200, 200, 210, 255)),
        (box(14 * s, 24 * s, 18 * s, 32 * s), (200, 200, 210, 255)),
        (box(46 * s, 24 * s, 50 * s, 32 * s), (200, 200, 210, 255)),
        (box(8 * s, 28 * s, 56 * s, 60 * s, 7 * s), dark),
        (box(10 * s, 30 * s, 54 * s, 58 * s, 6 * s), gold),
        (circle(32 * s, 41 * s, 5 * s), dark),
        (box(30 * s, 42 * s, 34 * s, 52 * s), dark),
    ])


def tick(size=64):
    s = size / 64.0
    return render(size, size, [
        (circle(32 * s, 32 * s, 30 * s), (40, 160, 80, 255)),
        (thick_line(17 * s, 33 * s, 28 * s, 45 * s, 8 * s), (255, 255, 255, 255)),
        (thick_line(26 * s, 45 * s, 48 * s, 20 * s, 8 * s), (255, 255, 255, 255)),
        (circle(27 * s, 44 * s, 4 * s), (255, 255, 255, 255)),
    ])


def coin(size=64):
    s = size / 64.0
    return render(size, size, [
        (circle(32 * s, 32 * s, 29 * s), (190, 130, 20, 255)),
        (circle(32 * s, 32 * s, 25 * s), (250, 200, 50, 255)),
        (ring(32 * s, 32 * s, 18 * s, 21 * s), (225, 165, 35, 255)),
        (box(29 * s, 18 * s, 35 * s, 46 * s, 2 * s), (190, 130, 20, 255)),
    ])


# ---------------------------------------------------------- weather tiles
# Tall tiles: the picture in the upper part, a plain band below it where the
# tile's name stands.
def cloud(cx, cy, k):
    parts = [circle(cx - 26 * k, cy + 6 * k, 18 * k), circle(cx, cy - 6 * k, 26 * k),
             circle(cx + 26 * k, cy + 4 * k, 20 * k), box(cx - 44 * k, cy + 4 * k, cx + 46 * k, cy + 24 * k, 10 * k)]
    return lambda x, y: any(p(x, y) for p in parts)


def weather(kind, w=200, h=260):
    band = {"sunny": (120, 190, 240), "rain": (90, 110, 140), "snow": (170, 200, 230), "thunder": (60, 50, 90)}[kind]
    shapes = [(box(0, 0, w, h, 20), band + (255,))]
    cx, cy = w / 2, 62
    if kind == "sunny":
        for i in range(12):
            a = i * math.pi / 6
            shapes.append((thick_line(cx + math.cos(a) * 34, cy + math.sin(a) * 34,
                                      cx + math.cos(a) * 52, cy + math.sin(a) * 52, 7), (255, 210, 60, 255)))
        shapes.append((circle(cx, cy, 30), (255, 220, 70, 255)))
        shapes.append((circle(cx, cy, 24), (255, 236, 120, 255)))
    elif kind == "rain":
        shapes.append((cloud(cx, cy - 10, 1.0), (225, 230, 240, 255)))
        for i, x in enumerate((cx - 30, cx - 6, cx + 18, cx + 38)):
            y = cy + 22 + (i % 2) * 8
            shapes.append((thick_line(x, y, x - 6, y + 18, 5), (80, 170, 255, 255)))
    elif kind == "snow":
        for fx, fy, r in ((cx, cy, 40), (cx - 62, cy + 30, 14), (cx + 60, cy - 34, 12)):
            for i in range(3):
                a = i * math.pi / 3
                shapes.append((thick_line(fx - math.cos(a) * r, fy - math.sin(a) * r,
                                          fx + math.cos(a) * r, fy + math.sin(a) * r, max(3, r / 6)),
                               (255, 255, 255, 255)))
            shapes.append((circle(fx, fy, r / 5), (255, 255, 255, 255)))
    elif kind == "thunder":
        shapes.append((cloud(cx, cy - 14, 1.0), (150, 150, 170, 255)))
        bolt = [(6, 6), (-20, 46), (-2, 46), (-12, 80), (22, 34), (4, 34), (16, 6)]
        shapes.append((polygon([(cx + x * 0.65, cy + y * 0.6) for x, y in bolt]), (255, 220, 40, 255)))
    return render(w, h, shapes)


def pictures():
    out = {}
    for i, f in enumerate(FACES):
        out["face%d.png" % i] = lambda f=f: face(*f)
    out["lock.png"] = padlock
    out["tick.png"] = tick
    out["coin.png"] = coin
    for kind in ("sunny", "rain", "snow", "thunder"):
        out["weather_%s.png" % kind] = lambda kind=kind: weather(kind)
    return out


def main():
    todo = pictures()
    if "--list" in sys.argv[1:]:
        for name in todo:
            print(os.path.join("content", "ui", name))
        return 0
    os.makedirs(OUT, exist_ok=True)
    for name, make in todo.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(png(make()))
        print("wrote content/ui/" + name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
