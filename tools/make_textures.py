#!/usr/bin/env python3
"""Paints the game's surface textures: content/textures/*.png.

Run from anywhere (Python 3 standard library only):

    tools/make_textures.py            # writes every texture
    tools/make_textures.py --list     # prints what it would write, writes nothing

Every texture is painted here from tileable value noise, stripes, bricks and
rectangles, and written as RGB PNG with zlib and struct. They all tile
(left edge meets right edge, top meets bottom) so that a mesh can repeat
them over a road or a field. The output is checked in, so a build never
runs this; the same run always writes the same bytes (the noise is seeded).

What is painted, and how the meshes of tools/make_meshes.py map it:

- asphalt: one lane pair across (u 0..1 = 10 m of road) and 10 m along,
  worn darker in the wheel tracks, with patches and cracks, white edge
  lines and the dashed centre line;
- pavement: paving slabs, the kerb stones along its road side (u < 0.12);
- facades (brick, plaster, glass): two bays across, the ground storey in
  the lower half (a door and a window, or a shop front) and an upper storey
  with its windows in the upper half, so a house mesh stacks storeys;
- roof tiles and a flat roof, grass, two crop fields, water, bark, foliage,
  the stone of a tunnel and the sky of each weather (a top-down gradient).
"""
import math
import os
import random
import struct
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "content", "textures")


def png(w, h, rgb):
    raw = b"".join(b"\x00" + bytes(rgb[y * w * 3:(y + 1) * w * 3]) for y in range(h))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


class Noise:
    """Tileable value noise: a lattice of `cells` x `cells` random values,
    smoothly interpolated, wrapping at the edges."""

    def __init__(self, seed, cells):
        rng = random.Random(seed)
        self.n = cells
        self.v = [rng.random() for _ in range(cells * cells)]

    def at(self, u, v):
        n = self.n
        x, y = u * n, v * n
        x0, y0 = int(math.floor(x)), int(math.floor(y))
        fx, fy = x - x0, y - y0
        fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
        x0, y0 = x0 % n, y0 % n
        x1, y1 = (x0 + 1) % n, (y0 + 1) % n
        a, b = self.v[y0 * n + x0], self.v[y0 * n + x1]
        c, d = self.v[y1 * n + x0], self.v[y1 * n + x1]
        return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy


def fractal(seed, octaves=4, base=4):
    layers = [Noise(seed + i, base << i) for i in range(octaves)]

    def f(u, v):
        total, amp, norm = 0.0, 1.0, 0.0
        for layer in layers:
            total += layer.at(u, v) * amp
            norm += amp
            amp *= 0.5
        return total / norm
    return f


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[0.0, 0.0, 0.0] for _ in range(w * h)]

    def fill(self, fn):
        """fn(u, v, x, y) -> (r, g, b) in 0..1; v grows downwards."""
        w, h = self.w, self.h
        for y in range(h):
            for x in range(w):
                self.px[y * w + x] = list(fn(x / w, y / h, x, y))

    def rect(self, x0, y0, x1, y1, colour, shade=None):
        """A rectangle in pixels; `shade(u, v)` may vary its colour (u, v
        in 0..1 across the rectangle)."""
        for y in range(max(0, int(y0)), min(self.h, int(y1))):
            for x in range(max(0, int(x0)), min(self.w, int(x1))):
                c = colour
                if shade:
                    k = shade((x - x0) / max(1, x1 - x0), (y - y0) / max(1, y1 - y0))
                    c = (c[0] * k, c[1] * k, c[2] * k)
                self.px[y * self.w + x] = list(c)

    def bytes(self):
        out = bytearray()
        for p in self.px:
            for c in p:
                out.append(max(0, min(255, int(round(c * 255)))))
        return out


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def scale(c, k):
    return (c[0] * k, c[1] * k, c[2] * k)


# ---------------------------------------------------------------- ground

def asphalt(size=256):
    grain, wear, patch = fractal(11, 4, 16), fractal(12, 3, 4), fractal(13, 2, 3)
    c = Canvas(size, size)
    base = (0.30, 0.30, 0.31)

    def f(u, v, x, y):
        g = 0.78 + 0.42 * grain(u, v)
        # The wheel tracks of both lanes are polished darker.
        track = sum(math.exp(-((u - t) / 0.05) ** 2) for t in (0.15, 0.35, 0.65, 0.85))
        g *= 1 - 0.12 * track * (0.6 + 0.4 * wear(u, v))
        p = patch(u, v)
        col = scale(base, g)
        if p > 0.66:  # a newer, darker patch of tar
            col = scale(col, 0.8)
        # Edge lines and the dashed centre line.
        if 0.03 < u < 0.05 or 0.95 < u < 0.97:
            col = mix(col, (0.92, 0.92, 0.88), 0.85 * (0.8 + 0.2 * grain(u * 3, v * 3)))
        if 0.49 < u < 0.51 and (v % 1.0) < 0.4:
            col = mix(col, (0.95, 0.95, 0.9), 0.9 * (0.75 + 0.25 * wear(u * 5, v * 5)))
        return col
    c.fill(f)
    # A few hairline cracks, random walks across the lanes.
    rng = random.Random(14)
    for _ in range(6):
        x, y = rng.uniform(0.1, 0.9) * size, rng.random() * size
        a = rng.uniform(0, math.pi * 2)
        for _ in range(int(size * 0.4)):
            a += rng.uniform(-0.5, 0.5)
            x, y = (x + math.cos(a)) % size, (y + math.sin(a)) % size
            i = int(y) * size + int(x)
            c.px[i] = list(scale(c.px[i], 0.45))
    return c


def pavement(size=256):
    grain = fractal(21, 3, 16)
    rng = random.Random(22)
    tones = [rng.uniform(0.88, 1.08) for _ in range(64)]
    c = Canvas(size, size)
    kerb = 0.12

    def f(u, v, x, y):
        g = 0.85 + 0.3 * grain(u, v)
        if u < kerb:
            # Kerb stones: long granite blocks with a joint every 1 m.
            col = scale((0.66, 0.66, 0.64), g)
            if (v * 10) % 1.0 < 0.04 or u > kerb - 0.012:
                col = scale(col, 0.6)
            return col
        su, sv = (u - kerb) / (1 - kerb) * 5, v * 10  # slabs 0.5 m square
        i, j = int(su), int(sv)
        col = scale((0.68, 0.65, 0.6), g * tones[(i * 7 + j * 3) % 64])
        if su % 1.0 < 0.05 or sv % 1.0 < 0.05:
            col = scale(col, 0.62)
        return col
    c.fill(f)
    return c


def grass(size=256):
    a, b, blades = fractal(31, 4, 4), fractal(32, 3, 16), fractal(33, 2, 64)

    def f(u, v, x, y):
        t = a(u, v)
        col = mix((0.25, 0.42, 0.16), (0.42, 0.58, 0.24), t)
        col = scale(col, 0.8 + 0.35 * b(u, v) * (0.7 + 0.3 * blades(u, v)))
        if b(u * 2 % 1, v * 2 % 1) > 0.78:  # bare, drier patches
            col = mix(col, (0.5, 0.47, 0.3), 0.4)
        return col
    c = Canvas(size, size)
    c.fill(f)
    return c


def dunes(size=256):
    """Sand of the coast with tufts of marram grass."""
    a, b, ripple = fractal(41, 4, 4), fractal(42, 3, 16), fractal(43, 2, 32)

    def f(u, v, x, y):
        col = mix((0.74, 0.66, 0.48), (0.88, 0.81, 0.62), a(u, v))
        col = scale(col, 0.9 + 0.15 * ripple(u, v))
        if b(u, v) > 0.68:  # a tuft
            col = mix(col, (0.48, 0.55, 0.3), min(1.0, (b(u, v) - 0.68) * 6))
        return col
    c = Canvas(size, size)
    c.fill(f)
    return c


def field(size, seed, light, dark, rows):
    n = fractal(seed, 3, 8)

    def f(u, v, x, y):
        r = (u * rows) % 1.0
        furrow = 0.5 + 0.5 * math.cos(r * math.pi * 2)
        col = mix(dark, light, furrow * (0.7 + 0.3 * n(u, v)))
        return scale(col, 0.85 + 0.3 * n(u * 2 % 1, v))
    c = Canvas(size, size)
    c.fill(f)
    return c


def water(size=256):
    a, b = fractal(41, 4, 4), fractal(42, 3, 8)

    def f(u, v, x, y):
        w = 0.5 + 0.5 * math.sin((v * 6 + a(u, v) * 2.5) * math.pi * 2)
        col = mix((0.1, 0.28, 0.45), (0.22, 0.48, 0.66), 0.6 * w + 0.4 * b(u, v))
        if w > 0.93 and b(u, v) > 0.5:  # glints on the wave crests
            col = mix(col, (0.85, 0.92, 0.95), 0.6)
        return col
    c = Canvas(size, size)
    c.fill(f)
    return c


# ---------------------------------------------------------------- trees

def bark(size=128):
    n, m = fractal(51, 3, 4), fractal(52, 2, 16)

    def f(u, v, x, y):
        ridge = abs(math.sin((u * 9 + n(u, v) * 1.5) * math.pi))
        col = mix((0.2, 0.13, 0.08), (0.45, 0.32, 0.2), ridge * (0.6 + 0.4 * m(u, v)))
        return col
    c = Canvas(size, size)
    c.fill(f)
    return c


def foliage(size=128):
    n, m = fractal(61, 3, 8), fractal(62, 2, 32)

    def f(u, v, x, y):
        leaf = m(u, v)
        col = mix((0.1, 0.26, 0.08), (0.35, 0.58, 0.2), n(u, v) * 0.6 + leaf * 0.4)
        if leaf < 0.3:  # shadow between leaves
            col = scale(col, 0.55)
        return col
    c = Canvas(size, size)
    c.fill(f)
    return c


# ---------------------------------------------------------------- buildings

def window(c, x0, y0, x1, y1, frame, glass, rng, panes=2):
    """A window: frame, glass with a lighter top reflection, glazing bars."""
    c.rect(x0 - 3, y0 - 3, x1 + 3, y1 + 5, frame)
    lit = rng.random() < 0.2
    g = (0.85, 0.75, 0.45) if lit else glass
    c.rect(x0, y0, x1, y1, g, lambda u, v: 1.25 - 0.5 * v + (0.25 if u + v * 0.5 < 0.35 else 0))
    for k in range(1, panes):
        xm = x0 + (x1 - x0) * k / panes
        c.rect(xm - 1.5, y0, xm + 1.5, y1, frame)
    c.rect(x0, (y0 + y1) / 2 - 1.5, x1, (y0 + y1) / 2 + 1.5, frame)
    c.rect(x0 - 5, y1 + 3, x1 + 5, y1 + 8, scale(frame, 0.8))  # sill


def facade(kind, w=256, h=256):
    """Two bays across; the lower half is the ground storey, the upper half
    an upper storey. kind: brick, plaster, glass."""
    rng = random.Random({"brick": 71, "plaster": 72, "glass": 73}[kind])
    n = fractal({"brick": 74, "plaster": 75, "glass": 76}[kind], 3, 8)
    c = Canvas(w, h)
    if kind == "brick":
        tones = [rng.uniform(0.82, 1.12) for _ in range(97)]

        def f(u, v, x, y):
            row = int(y / 6)
            off = 0 if row % 2 == 0 else 8
            col_i = int((x + off) / 16)
            mortar = y % 6 < 1 or (x + off) % 16 < 1
            if mortar:
                return (0.72, 0.7, 0.66)
            return scale((0.62, 0.3, 0.22), tones[(row * 13 + col_i) % 97] * (0.9 + 0.2 * n(u, v)))
        frame, glass = (0.9, 0.88, 0.82), (0.2, 0.27, 0.36)
    elif kind == "plaster":
        def f(u, v, x, y):
            return scale((0.9, 0.86, 0.76), 0.9 + 0.15 * n(u, v))
        frame, glass = (0.35, 0.3, 0.26), (0.22, 0.3, 0.38)
    else:
        def f(u, v, x, y):
            return scale((0.42, 0.55, 0.62), 0.85 + 0.3 * n(u, v) + (0.15 if (u * 2 + v) % 1.0 < 0.2 else 0))
        frame, glass = (0.6, 0.62, 0.65), (0.3, 0.42, 0.52)
    c.fill(f)
    half = h // 2
    bay = w // 2
    if kind == "glass":
        # Mullions and floor bands of a curtain wall; a glass entrance below.
        for b in range(2):
            for k in range(3):
                x = b * bay + k * bay / 3
                c.rect(x, 0, x + 4, h, frame)
        c.rect(0, half - 10, w, half, scale(frame, 0.8))
        c.rect(0, h - 10, w, h, scale(frame, 0.7))
        c.rect(bay * 0.25, half + 30, bay * 0.75, h - 10, (0.14, 0.17, 0.2))  # the entrance doors
        c.rect(bay * 0.5 - 2, half + 30, bay * 0.5 + 2, h - 10, frame)
        return c
    # The upper storey: a window in each bay, and a band under it.
    for b in range(2):
        cx = b * bay + bay / 2
        window(c, cx - 26, 34, cx + 26, 104, frame, glass, rng)
    c.rect(0, half - 6, w, half, scale(frame, 0.85))
    # The ground storey: a door in the first bay, a window in the second.
    cx = bay / 2
    c.rect(cx - 24, half + 28, cx + 24, h, scale(frame, 0.7))
    c.rect(cx - 20, half + 32, cx + 20, h, (0.32, 0.18, 0.1) if kind == "brick" else (0.2, 0.32, 0.4),
           lambda u, v: 0.9 + 0.2 * (1 if 0.1 < u < 0.9 and 0.1 < v < 0.45 else 0))
    c.rect(cx + 12, half + 80, cx + 16, half + 86, (0.85, 0.75, 0.3))  # handle
    window(c, bay + bay / 2 - 34, half + 34, bay + bay / 2 + 34, half + 96, frame, glass, rng, panes=3)
    c.rect(0, h - 8, w, h, scale(f(0, 0, 0, 0), 0.6))  # the plinth
    return c


def roof_tiles(size=256):
    n = fractal(81, 3, 8)
    rng = random.Random(82)
    tones = [rng.uniform(0.85, 1.1) for _ in range(61)]

    def f(u, v, x, y):
        row = int(y / 16)
        off = 0 if row % 2 == 0 else 8
        col_i = int((x + off) / 16)
        t = (y % 16) / 16
        col = scale((0.62, 0.26, 0.18), tones[(row * 7 + col_i) % 61] * (0.75 + 0.35 * t) * (0.9 + 0.2 * n(u, v)))
        if (x + off) % 16 < 1:
            col = scale(col, 0.7)
        return col
    c = Canvas(size, size)
    c.fill(f)
    return c


def roof_flat(size=128):
    n, m = fractal(83, 3, 8), fractal(84, 2, 32)

    def f(u, v, x, y):
        return scale((0.42, 0.42, 0.43), 0.8 + 0.25 * n(u, v) + 0.1 * m(u, v))
    c = Canvas(size, size)
    c.fill(f)
    return c


def stone(size=128):
    n = fractal(91, 3, 8)
    rng = random.Random(92)
    tones = [rng.uniform(0.8, 1.15) for _ in range(53)]

    def f(u, v, x, y):
        row = int(y / 21)
        off = 0 if row % 2 == 0 else 20
        col_i = int((x + off) / 42)
        if y % 21 < 2 or (x + off) % 42 < 2:
            return (0.3, 0.29, 0.27)
        return scale((0.55, 0.52, 0.48), tones[(row * 5 + col_i) % 53] * (0.85 + 0.3 * n(u, v)))
    c = Canvas(size, size)
    c.fill(f)
    return c


# ---------------------------------------------------------------- skies

SKIES = {  # top colour, horizon colour, cloud amount
    "sky_sunny": ((0.25, 0.5, 0.9), (0.72, 0.84, 0.96), 0.25),
    "sky_rain": ((0.25, 0.28, 0.33), (0.5, 0.53, 0.57), 0.9),
    "sky_snow": ((0.62, 0.66, 0.72), (0.88, 0.9, 0.93), 0.7),
    "sky_thunder": ((0.45, 0.33, 0.2), (0.78, 0.62, 0.42), 0.8),
}


def sky(name, w=128, h=128):
    top, horizon, clouds = SKIES[name]
    n = fractal(100 + len(name), 4, 4)

    def f(u, v, x, y):
        col = mix(top, horizon, v ** 1.5)
        cl = max(0.0, n(u, v) - (1 - clouds) * 0.7) * clouds
        return mix(col, scale(horizon, 1.08), min(1.0, cl * 1.8))
    c = Canvas(w, h)
    c.fill(f)
    return c


TEXTURES = {
    "asphalt": asphalt,
    "pavement": pavement,
    "grass": grass,
    "dunes": dunes,
    "field_crop": lambda: field(128, 35, (0.46, 0.6, 0.22), (0.33, 0.26, 0.15), 8),
    "field_wheat": lambda: field(128, 36, (0.86, 0.76, 0.38), (0.6, 0.5, 0.25), 12),
    "water": water,
    "bark": bark,
    "foliage": foliage,
    "facade_brick": lambda: facade("brick"),
    "facade_plaster": lambda: facade("plaster"),
    "facade_glass": lambda: facade("glass"),
    "roof_tiles": roof_tiles,
    "roof_flat": roof_flat,
    "stone": stone,
}
TEXTURES.update({name: (lambda n=name: sky(n)) for name in SKIES})


def main():
    if "--list" in sys.argv:
        for name in TEXTURES:
            print("content/textures/%s.png" % name)
        return
    os.makedirs(OUT, exist_ok=True)
    for name, make in TEXTURES.items():
        c = make()
        with open(os.path.join(OUT, name + ".png"), "wb") as f:
            f.write(png(c.w, c.h, c.bytes()))
        print("content/textures/%s.png %dx%d" % (name, c.w, c.h))


if __name__ == "__main__":
    main()
