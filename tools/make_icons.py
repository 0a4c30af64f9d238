#!/usr/bin/env python3
"""Draws the game's icon at the desktop's icon sizes.

    tools/make_icons.py OUT_DIR     # writes OUT_DIR/hicolor/NxN/apps/vanride.png
    tools/make_icons.py --list      # prints the sizes it draws, writes nothing

A yellow passenger van with three side windows on a road under a blue sky,
drawn from boxes, circles and polygons with the painter of tools/make_ui.py
(four samples a pixel, RGBA PNG). The build runs it; the same run always
writes the same bytes.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_ui import both, box, circle, png, polygon, render  # noqa: E402

# The sizes of the hicolor theme that menus and docks ask for.
SIZES = (16, 22, 24, 32, 48, 64, 128, 256)

SKY = (80, 160, 225, 255)
GRASS = (90, 170, 90, 255)
ROAD = (70, 72, 80, 255)
LINE = (240, 240, 240, 255)
BODY = (250, 190, 40, 255)
BODY_DARK = (215, 150, 25, 255)
GLASS = (55, 85, 120, 255)
TYRE = (35, 35, 40, 255)
HUB = (185, 185, 195, 255)
LAMP = (255, 248, 200, 255)


def icon(size):
    """The picture on a 256-unit square, scaled to `size` pixels."""
    s = size / 256.0

    def b(x0, y0, x1, y1, r=0):
        return box(x0 * s, y0 * s, x1 * s, y1 * s, r * s)

    def c(x, y, r):
        return circle(x * s, y * s, r * s)

    tile = b(8, 8, 248, 248, 44)
    shapes = [
        (tile, SKY),
        (both(tile, b(0, 170, 256, 256)), GRASS),
        (both(tile, b(0, 190, 256, 232)), ROAD),
        (b(40, 208, 80, 214), LINE),
        (b(120, 208, 160, 214), LINE),
        (both(tile, b(200, 208, 256, 214)), LINE),
        # The van, facing right: the body, the sloped nose and a skirt.
        (b(26, 74, 206, 196, 20), BODY),
        (polygon([(190 * s, 74 * s), (214 * s, 74 * s), (238 * s, 128 * s), (238 * s, 196 * s),
                  (190 * s, 196 * s)]), BODY),
        (b(26, 170, 238, 196, 10), BODY_DARK),
        # Three side windows and the windscreen.
        (b(38, 88, 86, 126, 8), GLASS),
        (b(96, 88, 144, 126, 8), GLASS),
        (b(154, 88, 196, 126, 8), GLASS),
        (polygon([(204 * s, 88 * s), (214 * s, 88 * s), (230 * s, 126 * s), (204 * s, 126 * s)]), GLASS),
        (c(228, 152, 7), LAMP),
        # Wheels.
        (c(72, 196, 26), TYRE),
        (c(72, 196, 11), HUB),
        (c(190, 196, 26), TYRE),
        (c(190, 196, 11), HUB),
    ]
    return render(size, size, shapes)


def main():
    args = sys.argv[1:]
    if args == ["--list"]:
        for n in SIZES:
            print("hicolor/%dx%d/apps/vanride.png" % (n, n))
        return 0
    if len(args) != 1 or args[0].startswith("-"):
        print("usage: make_icons.py OUT_DIR | --list", file=sys.stderr)
        return 2
    for n in SIZES:
        folder = os.path.join(args[0], "hicolor", "%dx%d" % (n, n), "apps")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "vanride.png"), "wb") as f:
            f.write(png(icon(n)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
