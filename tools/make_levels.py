#!/usr/bin/env python3
"""Writes the five levels of "GamePlay" (content/levels/Level1.json to
Level5.json) and the figures and animals they share (content/gameplay/
Figure*.json, Seated*.json and the animal files).

Each level is laid out along its road: a centre line of straight pieces and
gentle arcs that starts at the level's start point. The level's volumes sit
across the road in the order the player meets them; every stop has its
volume on the driving lane (the right one), a parking marker and a placement
point just past the volume; passengers wait on the pavement and walk to the
door of the van standing at that point. The road, its pavements, houses,
trees, fields, fences, the zoo, the tunnel and the water are built from the
renderer's primitives and live under the level root, so only the running
level is drawn and collides.

The `AutopilotRoute` of each level follows the driving lane from the start
point to the final stop. The generator checks its own output and stops with
a message on the first fault: the route must meet the level's volumes in the
level's order and no other (never the water), start and placement points
must lie outside every volume, and every passenger path must end inside the
boarding volume of the van at its stop.

Run from the repository root: tools/make_levels.py
"""
import json
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_scenery import obj  # noqa: E402
from make_meshes import Mesh  # noqa: E402

MESHES = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "content", "meshes")

# What each level's place looks like: its ground, houses (how likely at each
# spot, storeys, facades), trees and fields.
PLACES = {
    1: {"place": "the zoo", "ground": "Scenery.GrassTex", "houses": 0.45, "storeys": (1, 2), "street_trees": 0.8,
        "facades": ["Scenery.FacadePlaster", "Scenery.FacadeYellow"], "trees": 0.7, "fields": False},
    2: {"place": "open country", "ground": "Scenery.GrassTex", "houses": 0.3, "storeys": (1, 2), "street_trees": 0.3,
        "facades": ["Scenery.FacadeBrick", "Scenery.FacadePlaster"], "trees": 0.4, "fields": True},
    3: {"place": "the suburbs", "ground": "Scenery.GrassTex", "houses": 0.7, "storeys": (1, 2), "street_trees": 0.9,
        "facades": ["Scenery.FacadeBrick", "Scenery.FacadeBlue", "Scenery.FacadeYellow", "Scenery.FacadePlaster"], "trees": 0.6, "fields": False},
    4: {"place": "the city centre", "ground": "Scenery.PavingTex", "houses": 0.95, "storeys": (3, 4), "street_trees": 0.5,
        "facades": ["Scenery.FacadeGlass", "Scenery.FacadeBrick", "Scenery.FacadeGlass", "Scenery.FacadePlaster"], "trees": 0.3, "fields": False},
    5: {"place": "the coast road", "ground": "Scenery.DunesTex", "houses": 0.35, "storeys": (1, 2), "street_trees": 0.2,
        "facades": ["Scenery.FacadePlaster", "Scenery.FacadeBlue"], "trees": 0.25, "fields": False},
}

ROAD_WIDTH = 10.0
LANE = 2.5             # the driving lane's centre, right of the centre line
PAVEMENT = 3.0         # width of the pavement on each side
RIG_HEIGHT = 0.5       # a van rig's origin above the road
FIGURE_Y = 0.2         # feet of a figure on the pavement
VAN_HALF = (1.05, 2.6)  # half width and half length of a van body
BOARDING = ((1.5, 0.0, 1.0), (1.5, 2.0, 1.5))  # the rig's boarding volume: centre and size
STOP_SIZE = (6.0, 4.0, 8.0)
ZONE_SIZE = (12.0, 4.0, 4.0)
TUNNEL_LENGTH = 40.0
PLACE_AHEAD = 9.0      # placement point past the stop volume's centre
SLOW_BEFORE = 30.0     # metres before a stop volume driven at walking pace


def fail(message):
    sys.exit("make_levels: " + message)


def r3(v):
    return [round(float(x), 3) for x in v]


# ---------------------------------------------------------------- the road

class Road:
    """A centre line from a start pose: straight pieces and arcs, sampled
    every metre so that any distance along it gives a position and a
    heading."""

    def __init__(self, x, z, heading):
        self.samples = [(0.0, x, z, heading, False)]  # s, x, z, heading (deg), in an arc
        self.pieces = []  # ("S", s0, s1) or ("A", s0, s1, radius, angle)

    @property
    def length(self):
        return self.samples[-1][0]

    def straight(self, length):
        s0, x, z, h, _ = self.samples[-1]
        n = max(1, int(math.ceil(length)))
        fx, fz = math.sin(math.radians(h)), math.cos(math.radians(h))
        for i in range(1, n + 1):
            d = length * i / n
            self.samples.append((s0 + d, x + fx * d, z + fz * d, h, False))
        if self.pieces and self.pieces[-1][0] == "S":  # one piece for a run of straights
            self.pieces[-1] = ("S", self.pieces[-1][1], s0 + length)
        else:
            self.pieces.append(("S", s0, s0 + length))

    def arc(self, radius, angle):
        """A turn of `angle` degrees (positive to the right) on `radius`."""
        if radius < 30:
            fail("an arc of radius %g m is too tight for the van" % radius)
        s0, x, z, h, _ = self.samples[-1]
        length = radius * math.radians(abs(angle))
        n = max(2, int(math.ceil(length)))
        side = 1 if angle > 0 else -1
        # The centre of the turn lies `radius` to the side.
        rx, rz = math.cos(math.radians(h)) * side, -math.sin(math.radians(h)) * side
        cx, cz = x + rx * radius, z + rz * radius
        for i in range(1, n + 1):
            a = angle * i / n
            hh = h + a
            # Position: from the centre, back towards where we started, turned by a.
            px = cx - math.cos(math.radians(hh)) * side * radius
            pz = cz + math.sin(math.radians(hh)) * side * radius
            self.samples.append((s0 + length * i / n, px, pz, hh, True))
        self.pieces.append(("A", s0, s0 + length, radius, angle))

    def pose(self, s):
        """Centre-line position and heading at distance s."""
        if s < -5 or s > self.length + 5:
            fail("distance %.1f m is off the road (%.1f m long)" % (s, self.length))
        s = min(max(s, 0.0), self.length)
        lo, hi = 0, len(self.samples) - 1
        while hi - lo > 1:
            mid = (lo + hi) // 2
            if self.samples[mid][0] <= s:
                lo = mid
            else:
                hi = mid
        a, b = self.samples[lo], self.samples[hi]
        t = 0 if b[0] == a[0] else (s - a[0]) / (b[0] - a[0])
        return (a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t, a[3] + (b[3] - a[3]) * t)

    def at(self, s, lateral, y=0.0):
        """World point `lateral` metres right of the centre line at s."""
        x, z, h = self.pose(s)
        return (x + math.cos(math.radians(h)) * lateral, y, z - math.sin(math.radians(h)) * lateral)

    def heading(self, s):
        return self.pose(s)[2]

    def in_arc(self, s):
        return any(p[0] == "A" and p[1] - 12 <= s <= p[2] + 4 for p in self.pieces)

    def on_straight(self, s0, s1):
        return any(p[0] == "S" and p[1] <= s0 and s1 <= p[2] for p in self.pieces)


def local_of(world, root):
    return (world[0] - root[0], world[1] - root[1], world[2] - root[2])


def rotate_y(v, heading):
    c, s = math.cos(math.radians(heading)), math.sin(math.radians(heading))
    return (v[0] * c + v[2] * s, v[1], -v[0] * s + v[2] * c)


class Box:
    """A volume's box in world space (centre, size, heading about y)."""

    def __init__(self, name, centre, size, heading):
        self.name, self.centre, self.size, self.heading = name, centre, size, heading

    def contains(self, p, margin=0.0):
        d = (p[0] - self.centre[0], p[1] - self.centre[1], p[2] - self.centre[2])
        loc = rotate_y(d, -self.heading)
        return all(abs(loc[i]) <= self.size[i] / 2 + margin for i in range(3))

    def touches_van(self, p, heading):
        """Whether a van body standing at p facing `heading` overlaps the box
        (its corners and edge midpoints against the box; fine for the
        sizes of the game's volumes)."""
        for ax in (-1, -0.5, 0, 0.5, 1):
            for az in (-1, -0.5, 0, 0.5, 1):
                q = rotate_y((ax * VAN_HALF[0], 0, az * VAN_HALF[1]), heading)
                if self.contains((p[0] + q[0], p[1] + 1.0, p[2] + q[2])):
                    return True
        return False


# ---------------------------------------------------------------- figures and animals

def part(name, mesh, size, material, position, rotation=None):
    return obj(name, mesh, size, material, position, rotation)


def group(name, position, children, rotation=None, components=None):
    o = {"name": name, "position": [round(v, 3) for v in position]}
    if rotation:
        o["rotation"] = rotation
    if components:
        o["components"] = components
    o["children"] = children
    return o


def swing(phase, degrees, stride):
    """A limb that swings while the figure or animal it belongs to moves."""
    return [{"type": "LimbSwing", "fields": {"phase": phase, "swing": degrees, "stride": stride}}]


# Who the figures are: skin, hair, shirt, trousers (or skirt), shoes and the
# cut of the hair ("short", "long", "cap", "bald"), one look a file.
LOOKS = {
    "FigureRed": ("Figure.Skin", "Figure.HairDark", "Figure.ShirtRed", "Figure.Trousers", "short"),
    "FigureBlue": ("Figure.SkinDark", "Figure.HairBlack", "Figure.ShirtBlue", "Figure.Skirt", "long"),
    "FigureGreen": ("Figure.SkinLight", "Figure.HairBlond", "Figure.ShirtGreen", "Figure.Jeans", "cap"),
    "FigureYellow": ("Figure.SkinTan", "Figure.HairGrey", "Figure.ShirtYellow", "Figure.Trousers", "bald"),
    "FigurePurple": ("Figure.Skin", "Figure.HairRed", "Figure.ShirtPurple", "Figure.Jeans", "long"),
    "FigureWhite": ("Figure.SkinDark", "Figure.HairBlack", "Figure.ShirtWhite", "Figure.Trousers", "short"),
}


def head_parts(skin, hair, cut, y, k=1.0):
    """A head at height y: face with eyes, brows and mouth on its +z side,
    ears, a nose and the hair's cut."""
    out = [part("Neck", "cylinder", [0.1 * k, 0.1 * k, 0.1 * k], skin, [0, y - 0.16 * k, 0]),
           part("Head", "sphere", [0.23 * k, 0.27 * k, 0.25 * k], skin, [0, y, 0]),
           part("Nose", "sphere", [0.04 * k, 0.05 * k, 0.05 * k], skin, [0, y - 0.01 * k, 0.125 * k]),
           part("Mouth", "box", [0.07 * k, 0.014 * k, 0.012 * k], "Figure.Mouth", [0, y - 0.065 * k, 0.112 * k])]
    for sx in (-1, 1):
        out += [part("Eye", "sphere", [0.035 * k, 0.035 * k, 0.02 * k], "Figure.Eye", [sx * 0.05 * k, y + 0.025 * k, 0.112 * k]),
                part("Brow", "box", [0.055 * k, 0.012 * k, 0.012 * k], hair if cut != "bald" else "Figure.HairGrey", [sx * 0.05 * k, y + 0.06 * k, 0.115 * k]),
                part("Ear", "sphere", [0.03 * k, 0.07 * k, 0.05 * k], skin, [sx * 0.115 * k, y, 0])]
    if cut in ("short", "long"):
        out.append(part("Hair", "sphere", [0.25 * k, 0.18 * k, 0.27 * k], hair, [0, y + 0.07 * k, -0.015 * k]))
    if cut == "long":
        out.append(part("HairBack", "box", [0.24 * k, 0.3 * k, 0.08 * k], hair, [0, y - 0.06 * k, -0.1 * k]))
    if cut == "cap":
        out += [part("Cap", "sphere", [0.25 * k, 0.16 * k, 0.27 * k], "Figure.Cap", [0, y + 0.08 * k, -0.01 * k]),
                part("Peak", "box", [0.2 * k, 0.02 * k, 0.1 * k], "Figure.Cap", [0, y + 0.06 * k, 0.15 * k])]
    if cut == "bald":
        out.append(part("Fringe", "box", [0.25 * k, 0.08 * k, 0.12 * k], hair, [0, y - 0.01 * k, -0.09 * k]))
    return out


def figure_parts(look, k=1.0):
    """A standing figure facing +z, feet on y = 0, 1.75 m tall (times k):
    legs and arms hang from hip and shoulder joints and swing as it walks."""
    skin, hair, shirt, legs, cut = LOOKS[look]
    hip, shoulder = 0.88 * k, 1.42 * k
    out = []
    for sx, name, phase in ((-1, "LegL", 0), (1, "LegR", 180)):
        kids = [part("Leg", "cylinder", [0.15 * k, 0.82 * k, 0.16 * k], legs if legs != "Figure.Skirt" else skin, [0, -0.42 * k, 0]),
                part("Shoe", "box", [0.13 * k, 0.08 * k, 0.26 * k], "Figure.Shoe", [0, -0.84 * k, 0.05 * k])]
        out.append(group(name, [sx * 0.1 * k, hip, 0], kids, components=swing(phase, 28, 1.5 * k)))
    if legs == "Figure.Skirt":
        out.append(part("Skirt", "cone", [0.5 * k, 0.5 * k, 0.42 * k], legs, [0, hip - 0.12 * k, 0]))
    out.append(part("Hips", "box", [0.36 * k, 0.16 * k, 0.22 * k], legs, [0, hip + 0.02 * k, 0]))
    out.append(part("Torso", "box", [0.42 * k, 0.54 * k, 0.24 * k], shirt, [0, 1.17 * k, 0]))
    out.append(part("Shoulders", "cylinder", [0.46 * k, 0.1 * k, 0.24 * k], shirt, [0, shoulder - 0.02 * k, 0]))
    for sx, name, phase in ((-1, "ArmL", 180), (1, "ArmR", 0)):
        kids = [part("Sleeve", "cylinder", [0.11 * k, 0.32 * k, 0.11 * k], shirt, [0, -0.16 * k, 0]),
                part("Forearm", "cylinder", [0.09 * k, 0.3 * k, 0.09 * k], skin, [0, -0.46 * k, 0.02 * k]),
                part("Hand", "sphere", [0.09 * k, 0.11 * k, 0.07 * k], skin, [0, -0.65 * k, 0.02 * k])]
        out.append(group(name, [sx * 0.27 * k, shoulder - 0.04 * k, 0], kids, components=swing(phase, 24, 1.5 * k)))
    return out + head_parts(skin, hair, cut, 1.62 * k, k)


def seated_parts(look):
    """A figure sitting on a seat (its origin on the seat's cushion level
    minus 0.2 m), facing +z, with its hands on its knees."""
    skin, hair, shirt, legs, cut = LOOKS[look]
    out = [part("Body", "box", [0.42, 0.54, 0.24], shirt, [0, 0.55, 0]),
           part("Lap", "box", [0.36, 0.16, 0.46], legs if legs != "Figure.Skirt" else "Figure.Trousers", [0, 0.2, 0.18]),
           part("Shins", "box", [0.34, 0.45, 0.14], legs if legs != "Figure.Skirt" else skin, [0, -0.05, 0.4])]
    for sx in (-1, 1):
        out += [part("Arm", "box", [0.1, 0.42, 0.12], shirt, [sx * 0.26, 0.55, 0.05], [-25, 0, 0]),
                part("Hand", "sphere", [0.09, 0.09, 0.09], skin, [sx * 0.2, 0.3, 0.32])]
    return out + head_parts(skin, hair, cut, 1.02)


def animal_legs(names, material, width, height, xs, zs, phases, hoof=None):
    out = []
    for (name, x, z, phase) in zip(names, xs, zs, phases):
        kids = [part("Leg", "cylinder", [width, height, width], material, [0, -height / 2, 0])]
        if hoof:
            kids.append(part("Hoof", "cylinder", [width * 1.1, 0.08, width * 1.1], hoof, [0, -height + 0.04, 0]))
        out.append(group(name, [x, height, z], kids, components=swing(phase, 32, height * 2.2)))
    return out


def quadruped(body, legs, size, head, tail=True, hoof=None, neck=0.5):
    """An animal on four legs facing +z: `size` (width, height of the back
    above the ground, length). Its legs swing from the hips as it runs."""
    w, h, l = size
    leg_h = h * 0.62
    parts = [part("Body", "box", [w, h * 0.42, l], body, [0, leg_h + h * 0.18, 0]),
             part("Chest", "sphere", [w * 1.05, h * 0.46, l * 0.35], body, [0, leg_h + h * 0.2, l * 0.3]),
             part("Rump", "sphere", [w * 1.02, h * 0.44, l * 0.32], body, [0, leg_h + h * 0.2, -l * 0.32]),
             part("Neck", "box", [w * 0.42, h * 0.36, l * 0.3], body, [0, leg_h + h * (0.3 + neck * 0.2), l * 0.5], [-35 * neck, 0, 0]),
             part("Head", "box", [w * 0.5, h * 0.3, l * 0.24], head, [0, leg_h + h * (0.35 + neck * 0.4), l * 0.64]),
             part("Muzzle", "box", [w * 0.36, h * 0.2, l * 0.14], head, [0, leg_h + h * (0.28 + neck * 0.4), l * 0.78])]
    for sx in (-1, 1):
        parts.append(part("Ear", "box", [w * 0.14, h * 0.14, 0.04], head, [sx * w * 0.22, leg_h + h * (0.52 + neck * 0.4), l * 0.6], [0, 0, sx * 25]))
    parts += animal_legs(["LegFL", "LegFR", "LegBL", "LegBR"], legs, w * 0.18, leg_h,
                         [-w * 0.3, w * 0.3, -w * 0.3, w * 0.3], [l * 0.36, l * 0.36, -l * 0.36, -l * 0.36], [0, 180, 180, 0], hoof)
    if tail:
        parts.append(part("Tail", "box", [0.07, 0.07, l * 0.4], body, [0, leg_h + h * 0.12, -l * 0.66], [35, 0, 0]))
    return parts


def cow():
    p = quadruped("Animal.Cow", "Animal.Cow", (0.85, 1.4, 2.2), "Animal.Cow", hoof="Animal.Hoof", neck=0.2)
    for sx in (-1, 1):  # black patches on its flanks, horns, the udder
        p += [part("Patch", "box", [0.02, 0.4, 0.6], "Animal.CowPatch", [sx * 0.435, 1.12, 0.25]),
              part("Patch", "box", [0.02, 0.3, 0.4], "Animal.CowPatch", [sx * 0.435, 1.05, -0.55]),
              part("Horn", "cone", [0.06, 0.22, 0.06], "Animal.Horn", [sx * 0.2, 1.42, 1.38], [0, 0, sx * -60])]
    p.append(part("Udder", "sphere", [0.3, 0.18, 0.3], "Animal.Udder", [0, 0.82, -0.5]))
    return p


def goat():
    p = quadruped("Animal.Goat", "Animal.Goat", (0.38, 0.8, 1.0), "Animal.Goat", hoof="Animal.Hoof", neck=0.9)
    for sx in (-1, 1):
        p.append(part("Horn", "cone", [0.05, 0.25, 0.05], "Animal.Horn", [sx * 0.06, 1.08, 0.55], [-50, 0, 0]))
    p.append(part("Beard", "cone", [0.07, 0.14, 0.07], "Animal.GoatBeard", [0, 0.78, 0.78], [180, 0, 0]))
    return p


def big_cat(coat, mark, striped):
    """A long, low cat with a small head and a long curved tail: spots for a
    cheetah, stripes across for a tiger."""
    p = quadruped(coat, coat, (0.4, 0.85, 1.5), coat, tail=False, neck=0.5)
    p.append(part("Tail", "box", [0.06, 0.06, 0.85], coat, [0, 0.5, -1.1], [-25, 0, 0]))
    p.append(part("TailTip", "box", [0.065, 0.065, 0.2], mark, [0, 0.72, -1.48], [-25, 0, 0]))
    if striped:
        for i in range(7):
            z = -0.6 + i * 0.2
            p.append(part("Stripe", "box", [0.42, 0.3, 0.04], mark, [0, 0.71, z]))
    else:
        rng = random.Random(7)
        for i in range(14):
            sx = -1 if i % 2 else 1
            p.append(part("Spot", "sphere", [0.02, 0.07, 0.07], mark, [sx * 0.2, rng.uniform(0.6, 0.82), rng.uniform(-0.6, 0.55)]))
    return p


def wolf():
    p = quadruped("Animal.Wolf", "Animal.Wolf", (0.36, 0.75, 1.15), "Animal.Wolf", tail=False, neck=0.6)
    p.append(part("Tail", "box", [0.12, 0.12, 0.5], "Animal.WolfDark", [0, 0.55, -0.78], [40, 0, 0]))
    for sx in (-1, 1):
        p.append(part("EarTip", "cone", [0.07, 0.16, 0.05], "Animal.WolfDark", [sx * 0.08, 1.02, 0.7]))
    return p


def bird():
    """A bird in flight, wings out, about 0.6 m across."""
    return [part("Body", "sphere", [0.12, 0.12, 0.3], "Animal.Bird", [0, 0, 0]),
            part("Head", "sphere", [0.1, 0.1, 0.1], "Animal.Bird", [0, 0.04, 0.17]),
            part("Beak", "cone", [0.03, 0.07, 0.03], "Animal.Beak", [0, 0.04, 0.24], [90, 0, 0]),
            part("WingL", "box", [0.3, 0.02, 0.14], "Animal.Bird", [-0.17, 0.03, 0], [0, 0, 15]),
            part("WingR", "box", [0.3, 0.02, 0.14], "Animal.Bird", [0.17, 0.03, 0], [0, 0, -15]),
            part("Tail", "box", [0.1, 0.02, 0.12], "Animal.Bird", [0, 0, -0.2])]


def flock():
    rng = random.Random(5)
    return [group("Bird%d" % i, [rng.uniform(-4, 4), rng.uniform(5, 8), rng.uniform(-4, 4)],
                  [{"include": "gameplay/Bird.json"}], rotation=[0, rng.randint(0, 359), 0]) for i in range(7)]


SHARED = {
    **{name: figure_parts(name) for name in LOOKS},
    "SeatedRed": seated_parts("FigureRed"),
    "SeatedBlue": seated_parts("FigureBlue"),
    "Cow": cow(),
    "Goat": goat(),
    "Wolf": wolf(),
    "Deer": quadruped("Animal.Deer", "Animal.DeerLegs", (0.4, 1.1, 1.3), "Animal.Deer", hoof="Animal.Hoof", neck=1.0)
    + [part("Antler", "box", [0.6, 0.3, 0.05], "Animal.DeerLegs", [0, 1.75, 0.85])],
    "Cheetah": big_cat("Animal.Cheetah", "Animal.Spots", False),
    "Tiger": big_cat("Animal.Tiger", "Animal.Spots", True),
    "Bird": bird(),
    "Birds": flock(),
    "Gorilla": [part("Body", "sphere", [1.0, 1.2, 0.8], "Animal.Gorilla", [0, 0.9, 0]),
                part("Head", "sphere", [0.5, 0.5, 0.5], "Animal.Gorilla", [0, 1.65, 0.1]),
                part("ArmL", "cylinder", [0.25, 1.0, 0.25], "Animal.Gorilla", [-0.55, 0.6, 0.2]),
                part("ArmR", "cylinder", [0.25, 1.0, 0.25], "Animal.Gorilla", [0.55, 0.6, 0.2])],
    "Helicopter": [part("Cabin", "sphere", [2.4, 2.2, 4.0], "Vehicle.Helicopter", [0, 0, 0]),
                   part("Tail", "box", [0.4, 0.4, 5.0], "Vehicle.Helicopter", [0, 0.3, -4.2]),
                   part("Rotor", "box", [9.0, 0.08, 0.3], "Vehicle.Rotor", [0, 1.3, 0]),
                   part("Rotor", "box", [0.3, 0.08, 9.0], "Vehicle.Rotor", [0, 1.3, 0]),
                   part("Skid", "box", [0.1, 0.1, 3.0], "Vehicle.Rotor", [-0.9, -1.3, 0]),
                   part("Skid", "box", [0.1, 0.1, 3.0], "Vehicle.Rotor", [0.9, -1.3, 0])],
    "Bike": [part("WheelF", "cylinder", [0.65, 0.08, 0.65], "Scenery.Tyre", [0, 0.33, 0.55], [0, 0, 90]),
             part("WheelB", "cylinder", [0.65, 0.08, 0.65], "Scenery.Tyre", [0, 0.33, -0.55], [0, 0, 90]),
             part("Frame", "box", [0.12, 0.35, 1.0], "Vehicle.Bike", [0, 0.6, 0]),
             part("Bars", "box", [0.6, 0.06, 0.06], "Vehicle.Rotor", [0, 0.95, 0.45])],
}


DRIVER_LOOKS = ["FigureWhite", "FigureRed", "FigureBlue", "FigureYellow"]


def include(name):
    return {"include": "gameplay/%s.json" % name}


# ---------------------------------------------------------------- one level

class Ev:
    """A volume the road holds. kind: weather, stop, zone, checkpoint,
    tunnel, cutscene, after (past the final stop, not met by the route)."""

    def __init__(self, kind, name, group="", tag=None, **kw):
        self.kind, self.name, self.group = kind, name, group
        self.tag = tag if tag is not None else name
        self.kw = kw
        self.s = None

    def path(self):
        return (self.group + "/" if self.group else "") + self.name


def W():
    return Ev("weather", "WeatherZone", tag="WeatherAni", gap=28)


def Stop(name, group, tag, point, active=True, final=False):
    return Ev("stop", name, group, tag, point=point, active=active, final=final)


def Z(name, group, **kw):
    return Ev("zone", name, group, **kw)


SPACING = {  # straight road before and after the volume's centre
    "weather": (14, 16), "stop": (SLOW_BEFORE + 8, PLACE_AHEAD + 12), "zone": (9, 9), "checkpoint": (9, 9),
    "tunnel": (TUNNEL_LENGTH / 2 + 12, TUNNEL_LENGTH / 2 + 12), "cutscene": (14, 30), "after": (9, 9),
}


class Level:
    def __init__(self, spec):
        self.spec = spec
        self.name = spec["name"]
        self.n = spec["content"]
        self.root = spec["root"]
        self.rng = random.Random(1000 + self.n)
        sx, sz, heading = spec["start"]
        wx, wz = sx + self.root[0], sz + self.root[2]
        # The road's centre line starts 25 m behind the van, which stands on the lane.
        back = (wx - math.sin(math.radians(heading)) * 25 - math.cos(math.radians(heading)) * LANE,
                wz - math.cos(math.radians(heading)) * 25 + math.sin(math.radians(heading)) * LANE)
        self.road = Road(back[0], back[1], heading)
        self.road.straight(25)
        self.s_start = 25.0
        self.events = spec["events"]
        turns = spec["turns"]
        prev_after = 0.0
        for i, ev in enumerate(self.events):
            before, after = SPACING[ev.kind]
            turn = turns[i % len(turns)]
            gap = ev.kw.get("gap", 0)
            if turn:
                self.road.straight(prev_after + 4 + gap / 2)
                self.road.arc(turn[0], turn[1])
                self.road.straight(before + 4 + gap / 2)
            else:
                self.road.straight(prev_after + before + 12 + gap)
            ev.s = self.road.length
            prev_after = after
        self.road.straight(prev_after + 60)
        self.final = next(e for e in self.events if e.kind == "stop" and e.kw["final"])
        self.volumes = []      # (Ev or name, Box, met by the route)
        self.objects = {}      # root child name -> object dict (in order)
        self.order = []

    # -- helpers
    def W(self, s, lateral, y=0.0):
        return self.road.at(s, lateral, y)

    def L(self, world):
        return r3(local_of(world, self.root))

    def add(self, o):
        if o["name"] in self.objects:
            fail("%s: two root children named %s" % (self.name, o["name"]))
        self.objects[o["name"]] = o
        self.order.append(o["name"])
        return o

    def path(self, rel):
        return "Levels/%s/%s" % (self.name, rel)

    def ev(self, name):
        for e in self.events:
            if e.name == name:
                return e
        fail("%s: no volume %s" % (self.name, name))

    def placement(self, ev):
        s = ev.s + PLACE_AHEAD
        return self.W(s, LANE, RIG_HEIGHT), self.road.heading(s)

    def volume(self, name, tag, s, lateral, size, components=(), children=None, active=True, met=True, key=None):
        centre = self.W(s, lateral)
        h = self.road.heading(s)
        o = {"name": name}
        if tag and tag != "Untagged":
            o["tag"] = tag
        if not active:
            o["active"] = False
        o["position"] = self.L(centre)
        o["rotation"] = [0, round(h, 3), 0]
        o["components"] = [{"type": "TriggerVolume", "fields": {"size": r3(size)}}] + list(components)
        if children:
            o["children"] = children
        self.volumes.append((key or name, Box(name, centre, size, h), met))
        return o

    # -- the level's objects
    def build(self):
        spec = self.spec
        groups = {}
        for g, active in spec["groups"]:
            groups[g] = {"name": g, "children": []}
            if not active:
                groups[g]["active"] = False
        root_items = []  # (order key, object) for the direct children
        for ev in self.events:
            o = self.event_object(ev)
            if ev.group:
                groups[ev.group]["children"].append(o)
            else:
                root_items.append(o)
        self.start_object()
        self.add(self.timeline(spec["intro"], spec["intro_len"], self.intro_keys()))
        for o in root_items:
            self.add(o)
        self.add({"name": "Placements", "children": [self.placement_object(e) for e in self.events
                                                    if e.kind == "stop"] + self.extra_placements()})
        self.add({"name": "Passengers", "children": [self.passenger_group(g) for g in spec["passengers"]]})
        for g, _ in spec["groups"]:
            self.add(groups[g])
        self.add(self.water())
        for name, builder in spec["objects"]:
            self.add(builder(self))
        for name, length, keys in spec.get("cutscenes", []):
            self.add(self.timeline(name, length, keys(self)))
        self.add(self.traffic())
        self.add(self.flow())
        self.add(self.route())
        self.add(self.scenery())
        return {"name": self.name, "active": False, "position": r3(self.root), "children": [self.objects[n] for n in self.order]}

    def start_object(self):
        sx, sz, heading = self.spec["start"]
        p = self.W(self.s_start, LANE, RIG_HEIGHT)
        if abs(p[0] - self.root[0] - sx) > 0.01 or abs(p[2] - self.root[2] - sz) > 0.01:
            fail("%s: the road misses the start point" % self.name)
        self.add({"name": "StartPoint", "position": self.L(p), "rotation": [0, heading, 0]})

    def marker(self, size):
        """The painted bay of a stop with a post at each front corner (visual
        only: thin discs and cones)."""
        w, _, l = size
        return [part("Marker", "cylinder", [w - 1, 0.02, l - 1], "Level.Marker", [0, 0.12, 0]),
                part("PostL", "cone", [0.4, 1.2, 0.4], "Level.Marker", [-w / 2, 0.6, l / 2]),
                part("PostR", "cone", [0.4, 1.2, 0.4], "Level.Marker", [w / 2, 0.6, l / 2]),
                part("Sign", "box", [1.2, 1.2, 0.1], "Level.Marker", [w / 2 + 1.5, 2.4, 0])]

    def event_object(self, ev):
        k = ev.kind
        if k == "weather":
            return self.volume(ev.name, ev.tag, ev.s, 0, (12, 6, 4))
        if k == "stop":
            comps = [{"type": "Animator"}, {"type": "ParkingPoint"}]
            return self.volume(ev.name, ev.tag, ev.s, LANE, STOP_SIZE, comps, self.marker(STOP_SIZE),
                               active=ev.kw["active"])
        if k == "checkpoint":
            kids = [{"name": "Sign", "position": [ROAD_WIDTH / 2 + 1.5, 0, 0], "components": [
                        {"type": "MeshRenderer", "fields": {"mesh": "cone", "size": [1.2, 2.5, 1.2], "materials": ["Level.CheckpointOn"]}}]},
                    {"name": "Passed", "active": False, "position": [ROAD_WIDTH / 2 + 1.5, 0, 0], "components": [
                        {"type": "MeshRenderer", "fields": {"mesh": "cylinder", "size": [1.2, 2.5, 1.2], "materials": ["Level.CheckpointOff"]}}]},
                    part("Arch", "box", [ROAD_WIDTH + 4, 0.6, 0.4], "Level.CheckpointOn", [0, 5, 0]),
                    part("PoleL", "box", [0.3, 5, 0.3], "Level.Pole", [-(ROAD_WIDTH / 2 + 2), 2.5, 0]),
                    part("PoleR", "box", [0.3, 5, 0.3], "Level.Pole", [ROAD_WIDTH / 2 + 2, 2.5, 0])]
            return self.volume(ev.name, ev.tag, ev.s, 0, ZONE_SIZE, children=kids)
        if k == "tunnel":
            return self.volume(ev.name, ev.tag, ev.s, 0, (ROAD_WIDTH + 2, 6, TUNNEL_LENGTH))
        if k == "after":
            return self.volume(ev.name, ev.tag, ev.s, 0, ZONE_SIZE, met=False)
        # A zone across the road, or across the driving lane when it has a twin
        # on the other lane (the two arms of a barrier share one reaction).
        pair = ev.kw.get("pair")
        if pair:
            return self.volume(ev.name, ev.tag, ev.s, ROAD_WIDTH / 4, (ROAD_WIDTH / 2 - 0.2, 4, 4))
        return self.volume(ev.name, ev.tag, ev.s, 0, ZONE_SIZE)

    def twin(self, ev):
        """The other-lane twin of a barrier volume (in the same group)."""
        name = ev.kw["pair"]
        return self.volume(name, name, ev.s, -ROAD_WIDTH / 4, (ROAD_WIDTH / 2 - 0.2, 4, 4), met=False)

    def first_stop(self):
        return next(e for e in self.events if e.kind == "stop")

    def placement_object(self, ev):
        p, h = self.placement(ev)
        return {"name": ev.kw["point"], "position": self.L(p), "rotation": [0, round(h, 3), 0]}

    def extra_placements(self):
        out = []
        for name, s in self.spec.get("placements", []):
            s = s(self) if callable(s) else s
            out.append({"name": name, "position": self.L(self.W(s, LANE, RIG_HEIGHT)), "rotation": [0, round(self.road.heading(s), 3), 0]})
            self.extra_points.append((name, self.W(s, LANE, RIG_HEIGHT), self.road.heading(s)))
        return out

    def door(self, ev):
        p, h = self.placement(ev)
        d = rotate_y(BOARDING[0], h)
        return (p[0] + d[0], FIGURE_Y, p[2] + d[2])

    def passenger_group(self, g):
        name, stop_name, mode, count = g
        ev = self.ev(stop_name)
        p, h = self.placement(ev)
        sp = ev.s + PLACE_AHEAD + BOARDING[0][2]
        door = self.door(ev)
        kids, paths = [], []
        shirts = list(LOOKS)
        first = stop_name == self.first_stop().name
        for i in range(count):
            along = (i - (count - 1) / 2) * 1.4
            if mode == "pick":
                if first:
                    along, lat = STAGING[self.n]["arrange"](i, count)
                    stand = self.W(sp + along, ROAD_WIDTH / 2 + lat, FIGURE_Y)
                else:
                    stand = self.W(sp + along, ROAD_WIDTH / 2 + 1.8 + (i % 2) * 0.8, FIGURE_Y)
                kerb = self.W(sp, ROAD_WIDTH / 2 + 0.6, FIGURE_Y)
                path = [stand, kerb, door]
            else:
                # Off through the door's side, clear of the boarding volume, and
                # away across the pavement.
                first = rotate_y((2.9, 0, BOARDING[0][2] - 1.4 - i * 0.6), h)
                start = (p[0] + first[0], FIGURE_Y, p[2] + first[2])
                s_here = ev.s + PLACE_AHEAD + BOARDING[0][2] - 1.4 - i * 0.6
                path = [start, self.W(s_here, ROAD_WIDTH / 2 + 2.0, FIGURE_Y),
                        self.W(s_here + 3 + i * 1.5, ROAD_WIDTH / 2 + PAVEMENT + 4 + (i % 3), FIGURE_Y)]
            paths.append(path)
            kids.append({"name": "Passenger%d" % i, "tag": "BusPassengers", "position": self.L(path[0]),
                         "rotation": [0, round(self.road.heading(sp) + (-90 if mode == "pick" else 90), 1), 0],
                         "components": [{"type": "PathFollower", "fields": {"path": [r3(q) for q in path]}}, {"type": "Animator"}],
                         "children": [include(shirts[(i + self.n * 2) % len(shirts)])]})
        self.passenger_paths.append((name, mode, ev, paths))
        refs = ["Levels/%s/Passengers/%s/Passenger%d" % (self.name, name, i) for i in range(count)]
        return {"name": name, "components": [{"type": "PassengerManager", "fields": {"passengers": refs}}], "children": kids}

    def water(self):
        s, side = self.spec["water"]
        s = self.ev(s).s if isinstance(s, str) else s
        lateral = side * 30
        centre = self.W(s, lateral)
        h = self.road.heading(s)
        size = (30.0, 4.0, 44.0)
        self.volumes.append(("Water", Box("Water", centre, size, h), False))
        return {"name": "Water", "tag": "WaterTag", "position": self.L(centre), "rotation": [0, round(h, 3), 0],
                "components": [{"type": "TriggerVolume", "fields": {"size": r3(size)}}],
                "children": [part("Surface", "meshes/tile6.obj", [30, 1, 44], "Scenery.WaterTex", [0, 0.05, 0]),
                             part("BankL", "box", [0.6, 0.3, 44], "Scenery.Bank", [-15.3, 0.15, 0]),
                             part("BankR", "box", [0.6, 0.3, 44], "Scenery.Bank", [15.3, 0.15, 0])]}

    def traffic(self):
        cars = []
        for i, (after, s_off) in enumerate(self.spec["traffic"]):
            s = self.ev(after).s + s_off
            lateral = -(ROAD_WIDTH / 2 - 1.3)
            c = self.W(s, lateral)
            h = self.road.heading(s)
            name = "Car%d" % (i + 1)
            base = "Levels/%s/Traffic/%s" % (self.name, name)
            # Its volume reaches over the driving lane: the van passing by makes it blink and hoot.
            size = (14.0, 4.0, 14.0)
            self.volumes.append((name, Box(name, c, size, h), True))
            self.movers.append((name, c))
            cars.append({"name": name, "position": self.L(c), "rotation": [0, round(h + 180, 3), 0], "components": [
                {"type": "RigidBody", "fields": {"mass": 1200, "kinematic": True}},
                {"type": "TriggerVolume", "fields": {"size": r3(size)}},
                # Placed at the car: heard as the van passes, gone far off.
                {"type": "AudioSource", "fields": {"clip": "Horn", "spatial": True, "referenceDistance": 12, "maxDistance": 150}},
                {"type": "TrafficBehavior", "fields": {"Blinker": base + "/Blinker", "Headlights": base + "/Headlights",
                                                       "BrakeLights": base + "/BrakeLights", "horn": base}}],
                "children": [
                    part("Body", "box", [1.9, 1.1, 4.3], "Vehicle.Car%d" % (i % 2), [0, 0.85, 0]),
                    part("Cabin", "box", [1.7, 0.7, 2.2], "Scenery.Glass", [0, 1.7, -0.2]),
                    {"name": "Blinker", "active": False, "children": [
                        part("Lamp", "sphere", [0.3, 0.3, 0.3], "Level.Blinker", [0.85, 0.9, 2.15]),
                        part("Lamp", "sphere", [0.3, 0.3, 0.3], "Level.Blinker", [-0.85, 0.9, -2.15])]},
                    {"name": "Headlights", "children": [part("Lamp", "box", [1.5, 0.2, 0.05], "Level.Headlight", [0, 0.9, 2.16])]},
                    {"name": "BrakeLights", "children": [part("Lamp", "box", [1.5, 0.2, 0.05], "Level.BrakeLight", [0, 0.9, -2.16])]}]})
        return {"name": "Traffic", "children": cars}

    # -- cameras
    def camera(self, pos, look):
        dx, dy, dz = look[0] - pos[0], look[1] - pos[1], look[2] - pos[2]
        yaw = math.degrees(math.atan2(dx, dz))
        pitch = math.degrees(math.atan2(-dy, math.hypot(dx, dz)))
        return r3(pos), r3((pitch, yaw, 0))

    def timeline(self, name, length, keys):
        """A cutscene object with its own camera flying through `keys`:
        (time, position, look-at point), world space."""
        comps = {"timeline": name.replace("Timeline", "").replace("BackdorTimeL", "L1BackDoor")}
        spec_comp = self.spec["cutscene_fields"].get(name, {})
        comps.update(spec_comp)
        cam = "Levels/%s/%s/Camera" % (self.name, name)
        track = []
        # Where the camera passes (it moves evenly from key to key).
        for (t0, a, _), (t1, b, _) in zip(keys, keys[1:]):
            n = max(1, int(math.dist(a, b) / 2))
            for i in range(n + 1):
                self.camera_keys.append((name, t0 + (t1 - t0) * i / n, tuple(a[k] + (b[k] - a[k]) * i / n for k in range(3))))
        for t, pos, look in keys:
            p, r = self.camera(pos, look)
            track.append({"time": round(t, 3), "position": p, "rotation": r})
        if abs(keys[-1][0] - length) > 1e-6:
            fail("%s: %s's camera ends at %.1f s, not at its %.1f s" % (self.name, name, keys[-1][0], length))
        comps["tracks"] = [{"target": cam, "keys": track}]
        o = {"name": name}
        if not self.spec["cutscene_active"].get(name, False):
            o["active"] = False
        first = track[0]
        o["components"] = [{"type": "Cutscene", "fields": comps}]
        cam_fields = {"farClip": 900}
        if name == self.spec["intro"]:
            # Shown with the scene's own camera when the level starts: the
            # intro's camera is the one drawn.
            cam_fields["main"] = True
            # The intro's own track, for as long as the intro is shown.
            o["components"].append({"type": "AudioSource", "fields": {
                "clip": "IntroMusic", "loop": True, "playOnCreate": True, "volume": 0.5, "music": True}})
        o["children"] = [{"name": "Camera", "position": self.L(first["position"]), "rotation": first["rotation"],
                          "components": [{"type": "Camera", "fields": cam_fields}]}]
        return o

    def intro_keys(self):
        """Over the level's places and back to the van at its start."""
        length = self.spec["intro_len"]
        end = self.final.s
        marks = [e.s for e in self.events if e.kind in ("stop", "tunnel", "weather")]
        picks = [marks[int(i * (len(marks) - 1) / 3)] for i in range(4)]
        keys = [(0.0, self.W(end * 0.5, -160, 110), self.W(end * 0.5, 0))]
        t = length * 0.18
        for i, s in enumerate(reversed(picks)):
            side = -1 if i % 2 else 1
            keys.append((t, self.W(s + 25, side * 28, 22), self.W(s, LANE)))
            t += length * 0.16
        van = self.W(self.s_start, LANE, 1.2)
        keys.append((length * 0.88, self.W(self.s_start + 22, -9, 7), van))
        keys.append((length, self.W(self.s_start - 11, LANE, 4.2), self.W(self.s_start + 12, LANE, 1.5)))
        return keys

    def orbit(self, centre, length, radius=14, height=6, turns=0.6, start=0):
        keys = []
        n = 5
        for i in range(n + 1):
            a = math.radians(start + 360 * turns * i / n)
            pos = (centre[0] + math.sin(a) * radius, centre[1] + height, centre[2] + math.cos(a) * radius)
            keys.append((length * i / n, pos, (centre[0], centre[1] + 1, centre[2])))
        return keys

    # -- the route
    def route(self):
        end = self.final.s
        stops = [e for e in self.events if e.kind == "stop"]
        slow_zones = [e for e in self.events if e.kind in ("cutscene", "weather")]
        s_values, s = [], self.s_start
        while s < end:
            s_values.append(s)
            s += 5.0 if self.road.in_arc(s) else 8.0
        s_values.append(end)
        pts, speeds = [], []
        for s in s_values:
            pts.append(self.W(s, LANE, RIG_HEIGHT))
            v = 36 if self.road.in_arc(s) else 60
            for e in stops:
                near = e.s - STOP_SIZE[2] / 2
                if near - 25 - 8 <= s <= e.s + PLACE_AHEAD:
                    v = min(v, 15 if s >= near - 25 else 30)
            for e in slow_zones:
                if e.s - 25 <= s <= e.s + 2:
                    v = min(v, 30)
            speeds.append(v)
        self.route_points = pts
        return {"name": "AutopilotRoute", "components": [{"type": "AutopilotRoute", "fields": {
            "points": [r3(p) for p in pts], "speeds": speeds}}]}

    # -- scenery
    def scenery(self):
        road = self.road
        parts = []
        # The cameras of the cutscenes fly through here: no houses in the way.
        for _, _, pos in self.camera_keys:
            self.keep_out.append(((pos[0], 0, pos[2]), 4.0))
        for p in road.pieces:
            if p[0] == "S":
                s0, s1 = p[1], p[2]
                mid, length = (s0 + s1) / 2, s1 - s0
                h = road.heading(mid)
                parts.append(part("Road", "box", [ROAD_WIDTH, 0.1, length + 0.2], "Scenery.Asphalt", self.L(self.W(mid, 0, 0.05)), [0, round(h, 3), 0]))
                for side in (-1, 1):
                    parts.append(part("Pavement", "box", [PAVEMENT, 0.2, length + 0.2], "Scenery.Pavement",
                                      self.L(self.W(mid, side * (ROAD_WIDTH / 2 + PAVEMENT / 2), 0.1)), [0, round(h, 3), 0]))
            else:
                s0, s1 = p[1], p[2]
                n = max(2, int(math.ceil((s1 - s0) / 4)))
                for i in range(n):
                    a, b = s0 + (s1 - s0) * i / n, s0 + (s1 - s0) * (i + 1) / n
                    mid = (a + b) / 2
                    h = road.heading(mid)
                    parts.append(part("Road", "box", [ROAD_WIDTH, 0.1, (b - a) * 1.35 + 0.6], "Scenery.Asphalt", self.L(self.W(mid, 0, 0.05)), [0, round(h, 3), 0]))
                    for side in (-1, 1):
                        # The outer pavement is longer than the centre line's piece, the inner shorter.
                        scale = 1 + side * (p[4] > 0 and -1 or 1) * (ROAD_WIDTH / 2 + PAVEMENT / 2) / p[3]
                        parts.append(part("Pavement", "box", [PAVEMENT, 0.2, (b - a) * scale * 1.2 + 0.3], "Scenery.Pavement",
                                          self.L(self.W(mid, side * (ROAD_WIDTH / 2 + PAVEMENT / 2), 0.1)), [0, round(h, 3), 0]))
        parts += self.surfaces()
        parts += self.spec.get("features", lambda lv: [])(self)
        parts += self.street()
        parts += self.roadside()
        return {"name": "Scenery", "children": parts}

    def surfaces(self):
        """What is seen of the road: one textured strip along the centre line
        (asphalt with its markings, 10 m of texture a repeat) and a pavement
        strip with its kerb on each side, each a mesh of its own drawn just
        above the boxes the wheels stand on; and the level's own ground."""
        road, m_road, m_pave = self.road, Mesh(), Mesh()
        # Under a tunnel's roof the road and pavements are meshes of their
        # own, in sheltered materials: no rain or snow lies there.
        covered = [(e.s - TUNNEL_LENGTH / 2, e.s + TUNNEL_LENGTH / 2) for e in self.events if e.kind == "tunnel"]
        c_road, c_pave = Mesh(), Mesh()
        smp = road.samples[::2] if len(road.samples) > 2 else road.samples
        if smp[-1] is not road.samples[-1]:
            smp = smp + [road.samples[-1]]
        half, up = ROAD_WIDTH / 2, (0, 1, 0)
        for a, b in zip(smp, smp[1:]):
            sa, sb = a[0], b[0]
            under_roof = any(lo <= (sa + sb) / 2 <= hi for lo, hi in covered)
            mr, mp = (c_road, c_pave) if under_roof else (m_road, m_pave)

            def pt(s, lat, y):
                return self.L(self.W(s, lat, y))
            mr.poly([pt(sa, -half, 0.115), pt(sa, half, 0.115), pt(sb, half, 0.115), pt(sb, -half, 0.115)],
                    [(0, sa / 10), (1, sa / 10), (1, sb / 10), (0, sb / 10)], up)
            for side in (-1, 1):
                inner, outer = side * half, side * (half + PAVEMENT)
                mp.poly([pt(sa, inner, 0.215), pt(sa, outer, 0.215), pt(sb, outer, 0.215), pt(sb, inner, 0.215)],
                        [(0, sa / 10), (1, sa / 10), (1, sb / 10), (0, sb / 10)], up)
                # The kerb's face, down to the road.
                mp.poly([pt(sa, inner, 0.215), pt(sa, inner, 0.1), pt(sb, inner, 0.1), pt(sb, inner, 0.215)],
                        [(0.1, sa / 10), (0.0, sa / 10), (0.0, sb / 10), (0.1, sb / 10)],
                        rotate_y((-side, 0, 0), road.heading((sa + sb) / 2)))
        m_road.write(os.path.join(MESHES, "road_L%d.obj" % self.n), "%s's road." % self.name)
        m_pave.write(os.path.join(MESHES, "pavement_L%d.obj" % self.n), "%s's pavements and kerbs." % self.name)
        inside = []
        if c_road.f:
            c_road.write(os.path.join(MESHES, "road_covered_L%d.obj" % self.n), "%s's road in its tunnel." % self.name)
            c_pave.write(os.path.join(MESHES, "pavement_covered_L%d.obj" % self.n),
                         "%s's pavements and kerbs in its tunnel." % self.name)
            inside = [part("RoadSurfaceCovered", "meshes/road_covered_L%d.obj" % self.n, [1, 1, 1], "Scenery.AsphaltTexCovered", [0, 0, 0]),
                      part("PavementSurfaceCovered", "meshes/pavement_covered_L%d.obj" % self.n, [1, 1, 1],
                           "Scenery.PavementTexCovered", [0, 0, 0])]
        place = PLACES[self.n]
        xs = [q[1] for q in road.samples]
        zs = [q[2] for q in road.samples]
        centre = ((min(xs) + max(xs)) / 2, 0.016, (min(zs) + max(zs)) / 2)
        extent = max(max(xs) - min(xs), max(zs) - min(zs)) + 500
        return [part("RoadSurface", "meshes/road_L%d.obj" % self.n, [1, 1, 1], "Scenery.AsphaltTex", [0, 0, 0]),
                part("PavementSurface", "meshes/pavement_L%d.obj" % self.n, [1, 1, 1], "Scenery.PavementTex", [0, 0, 0]),
                part("LevelGround", "meshes/ground_level.obj", [extent, 1, extent], place["ground"], self.L(centre))] + inside

    def clear_of_road(self, centre, radius):
        for smp in self.road.samples[::2]:
            if math.hypot(smp[1] - centre[0], smp[2] - centre[2]) < ROAD_WIDTH / 2 + PAVEMENT + radius + 0.5:
                return False
        for _, box, _ in self.volumes:
            if box.contains((centre[0], 0, centre[2]), margin=radius + 1):
                return False
        for c, r in self.keep_out:
            if math.hypot(c[0] - centre[0], c[2] - centre[2]) < r + radius:
                return False
        return True

    def roadside(self):
        rng, road, out = self.rng, self.road, []
        place = PLACES[self.n]
        city_end = self.spec["city"](self) if callable(self.spec["city"]) else self.spec["city"]
        s = 2.0
        while s < road.length:
            h = road.heading(s)
            for side in (-1, 1):
                if s < city_end:
                    if rng.random() < place["houses"]:
                        w, d = rng.uniform(7, 11), rng.uniform(7, 10)
                        storeys = rng.randint(*place["storeys"])
                        ht = storeys * 3.2
                        lat = side * (ROAD_WIDTH / 2 + PAVEMENT + 2.5 + max(w, d) / 2 + rng.uniform(0, 2))
                        c = self.W(s, lat)
                        if self.clear_of_road(c, max(w, d) * 0.55):
                            out.append(self.house(rng, place, c, h, side, (w, ht, d), storeys))
                            self.keep_out.append((c, math.hypot(w, d) / 2))
                    elif rng.random() < place["street_trees"]:
                        c = self.W(s + rng.uniform(-2, 2), side * (ROAD_WIDTH / 2 + PAVEMENT + 3))
                        if self.clear_of_road(c, 2.2):
                            out.append(self.tree(rng, c, place))
                            self.keep_out.append((c, 2.2))
                else:
                    lat = side * (ROAD_WIDTH / 2 + PAVEMENT + 4 + rng.uniform(0, 8))
                    c = self.W(s + rng.uniform(-3, 3), lat)
                    if rng.random() < place["trees"] and self.clear_of_road(c, 2.2):
                        out.append(self.tree(rng, c, place))
                        self.keep_out.append((c, 2.2))
            if s >= city_end and place["fields"] and int(s) % 48 < 16:
                # A field behind a fence on one side of the country road.
                side = 1 if int(s / 48) % 2 else -1
                c = self.W(s, side * 28)
                if self.clear_of_road(c, 13):
                    # A flat crop bed (a thin disc, so not a step for the wheels)
                    # inside a fence of four sides.
                    out.append(obj("Field", "meshes/tile6.obj", [22, 1, 22], self.rng.choice(["Scenery.FieldCrop", "Scenery.FieldWheat"]), self.L((c[0], 0.04, c[2])), [0, round(h, 2), 0]))
                    for k in (-1, 1):
                        fc = self.W(s, side * 28 + k * 11.5)
                        out.append(obj("Fence", "box", [0.15, 1.1, 22], "Scenery.Fence", self.L((fc[0], 0.55, fc[2])), [0, round(h, 2), 0]))
                        ec = self.W(s + k * 11, side * 28)
                        out.append(obj("Fence", "box", [23, 1.1, 0.15], "Scenery.Fence", self.L((ec[0], 0.55, ec[2])), [0, round(h, 2), 0]))
                    self.keep_out.append((c, 13))
            s += rng.uniform(13, 20) if s < city_end else rng.uniform(9, 15)
        return out

    def house(self, rng, place, c, heading, side, size, storeys):
        """A house: the box the van would hit, inside the textured walls of
        its storeys, under a gable roof (up to two storeys) or a flat one."""
        w, ht, d = size
        facade = rng.choice(place["facades"])
        kids = [obj("Walls", "meshes/house%d.obj" % storeys, [w + 0.04, ht, d + 0.04], facade, [0, 0, 0])]
        if storeys <= 2:
            kids.append(obj("Roof", "meshes/roof_gable.obj", [w + 0.3, min(4.0, w * 0.4), d + 0.3], "Scenery.RoofTiles", [0, ht / 2, 0]))
        else:
            kids.append(obj("Roof", "meshes/tile.obj", [w + 0.1, 1, d + 0.1], "Scenery.RoofFlat", [0, ht / 2 + 0.03, 0]))
        # The front with the door faces the road.
        return obj("House", "box", [w, ht, d], "Scenery.HouseWhite", self.L((c[0], ht / 2, c[2])),
                   [0, round(heading + (90 if side > 0 else -90), 2), 0], shadows=True, children=kids)

    def tree(self, rng, c, place):
        """A trunk of bark under a crown of two or three clumps of leaves."""
        tall = rng.uniform(2.6, 3.6)
        crown = rng.uniform(3.2, 4.4)
        leaves = rng.choice(["Scenery.Foliage", "Scenery.FoliageDark"])
        kids = [obj("Crown", "sphere", [crown, crown * 0.9, crown], leaves, [0, tall / 2 + crown * 0.35, 0])]
        for k in range(rng.randint(1, 2)):
            a = rng.uniform(0, math.pi * 2)
            kids.append(obj("Crown", "sphere", [crown * 0.7] * 3, leaves,
                            [math.cos(a) * crown * 0.35, tall / 2 + crown * 0.2, math.sin(a) * crown * 0.35]))
        return obj("Tree", "cylinder", [0.45, tall, 0.45], "Scenery.Bark", self.L((c[0], tall / 2, c[2])), shadows=True, children=kids)

    # -- the street
    def free_spot(self, c, radius):
        """Clear of every volume and of the places kept free (cameras, houses)."""
        for _, box, _ in self.volumes:
            if box.contains((c[0], 0, c[2]), margin=radius + 1.5):
                return False
        for k, r in self.keep_out:
            if math.hypot(k[0] - c[0], k[2] - c[2]) < r + radius:
                return False
        return True

    def street(self):
        """Lamp posts along the town's pavements, signs by the road, a
        shelter at every stop and traffic lights at the checkpoints."""
        road, out = self.road, []
        city_end = self.spec["city"](self) if callable(self.spec["city"]) else self.spec["city"]
        edge = ROAD_WIDTH / 2 + PAVEMENT - 0.4
        # A shelter behind the waiting passengers of each stop, its open side to the road.
        for e in self.events:
            if e.kind != "stop":
                continue
            sp = e.s + PLACE_AHEAD + BOARDING[0][2]
            h = round(road.heading(sp), 3)
            c = self.W(sp, ROAD_WIDTH / 2 + PAVEMENT + 1.6)
            kids = [obj("Roof", "box", [2.4, 0.12, 4.6], "Street.ShelterFrame", [0, 2.6, 0]),
                    obj("Back", "box", [0.06, 2.0, 4.4], "Street.ShelterGlass", [1.1, 1.35, 0]),
                    obj("Bench", "box", [0.5, 0.08, 3.2], "Street.Bench", [0.7, 0.5, 0]),
                    obj("Board", "box", [0.08, 0.6, 1.0], "Street.StopBoard", [1.05, 2.15, 1.6])]
            for z in (-2.2, 2.2):
                kids.append(obj("Post", "box", [0.1, 2.6, 0.1], "Street.ShelterFrame", [1.1, 1.3, z]))
            out.append({"name": "Shelter", "position": self.L((c[0], 0.2, c[2])), "rotation": [0, h, 0], "children": kids})
            self.keep_out.append((c, 3.0))
        # The first stop, staged as the place it is in.
        e = self.first_stop()
        sp = e.s + PLACE_AHEAD + BOARDING[0][2]
        h = round(road.heading(sp), 3)
        for name, along, lat, kids in STAGING[self.n]["props"]():
            c = self.W(sp + along, ROAD_WIDTH / 2 + lat)
            out.append({"name": name, "position": self.L((c[0], 0.2, c[2])), "rotation": [0, h, 0], "children": kids})
            self.keep_out.append((c, 2.5))
        # Lamp posts, every 30 m or so on alternate sides through the town.
        s, side = 10.0, 1
        while s < min(city_end, road.length - 5):
            c = self.W(s, side * edge)
            if self.free_spot(c, 1.0):
                h = round(road.heading(s) + (0 if side > 0 else 180), 3)
                out.append(obj("LampPost", "cylinder", [0.16, 5.6, 0.16], "Street.Post", self.L((c[0], 3.0, c[2])), [0, h, 0],
                               children=[obj("Arm", "box", [1.3, 0.08, 0.08], "Street.Post", [-0.6, 2.75, 0]),
                                         obj("Lamp", "box", [0.5, 0.14, 0.26], "Street.LampHead", [-1.2, 2.68, 0])]))
                self.keep_out.append((c, 1.0))
            s += 30
            side = -side
        # Signs by the road, on its right: a blue board, a red ring, at random.
        rng = random.Random(500 + self.n)
        s = 40.0
        while s < road.length - 20:
            c = self.W(s, edge + 0.2)
            if self.free_spot(c, 1.0):
                h = round(road.heading(s) + 90, 3)
                board = rng.choice([
                    [obj("Board", "box", [0.06, 0.8, 0.8], "Street.SignBlue", [0, 1.1, 0]),
                     obj("Arrow", "box", [0.07, 0.12, 0.5], "Street.SignWhite", [0, 1.1, 0])],
                    [obj("Ring", "cylinder", [0.8, 0.06, 0.8], "Street.SignRed", [0, 1.1, 0], [0, 0, 90]),
                     obj("Face", "cylinder", [0.62, 0.07, 0.62], "Street.SignWhite", [0, 1.1, 0], [0, 0, 90])]])
                out.append(obj("Sign", "cylinder", [0.08, 2.4, 0.08], "Street.Post", self.L((c[0], 1.4, c[2])), [0, h, 0], children=board))
                self.keep_out.append((c, 1.0))
            s += rng.uniform(90, 140)
        # Traffic lights at each checkpoint: one head beside the arch facing
        # the van, one across the road facing the cars coming the other way.
        # Both run one cycle (green, amber, red) on game time, each level's
        # checkpoints a few seconds apart; the cars on their routes stop at
        # the line before them at red.
        k = 0
        for e in self.events:
            if e.kind != "checkpoint":
                continue
            k += 1
            offset = round((self.n * 7 + k * 11) % 25 + 0.5, 1)
            for way, side in (("", 1), ("Back", -1)):
                # Where there is room, nearest the arch first.
                spots = [e.s - side * d for d in (6, 9, 12, 15, 20, 25, 30)]
                sa = next((a for a in spots if self.free_spot(self.W(a, side * (edge + 0.3)), 0.8)), None)
                if sa is None:
                    continue
                c = self.W(sa, side * (edge + 0.3))
                h = round(road.heading(sa) + (0 if side > 0 else 180), 3)
                name = "TrafficLight%d%s" % (k, way)
                base = "Levels/%s/Scenery/%s" % (self.name, name)
                lights = [obj("Housing", "box", [0.4, 1.1, 0.3], "Street.Housing", [0, 1.5, 0])]
                lamps = (("LampRed", "Street.LightRed"), ("LampAmber", "Street.LightAmber"), ("LampGreen", "Street.LightGreen"))
                for j, (lamp, m) in enumerate(lamps):
                    lights.append(obj(lamp, "sphere", [0.24, 0.24, 0.1], m, [0, 1.85 - j * 0.34, -0.16]))
                # The line the cars stop before, in the middle of their lane.
                line = self.W(sa - side * 2.0, side * LANE, 0.2)
                o = obj(name, "cylinder", [0.12, 3.4, 0.12], "Street.Post", self.L((c[0], 1.9, c[2])), [0, h, 0], children=lights)
                o["components"].append({"type": "TrafficLight", "fields": {
                    "red": base + "/LampRed", "amber": base + "/LampAmber", "green": base + "/LampGreen",
                    "unlit": "Street.LightOff", "greenSeconds": 12, "amberSeconds": 3, "redSeconds": 10,
                    "offsetSeconds": offset, "stopLine": r3(line)}})
                out.append(o)
                self.keep_out.append((c, 1.0))
        return out

    def flow(self):
        """Cars that drive their own way down the other lane, towards the
        van's start, and come round again (below the ground, out of sight,
        beyond both ends of the road)."""
        road = self.road
        end = road.length - 2
        parked = [self.ev(after).s + s_off for after, s_off in self.spec["traffic"]]

        def lat(s):
            # Out round a parked car, by the centre line (the van keeps to its own lane).
            return -1.15 if any(abs(s - q) < 9 for q in parked) else -LANE
        cars = []
        count = 3
        for i in range(count):
            pts = []
            s = end
            while s > 2:
                pts.append(self.W(s, lat(s), 0))
                near = any(abs(s - q) < 16 for q in parked)
                s -= 4.0 if road.in_arc(s) or near else 12.0
            pts.append(self.W(1, lat(1), 0))
            def beyond(at, ahead):
                q, hh = self.W(at, -LANE), math.radians(road.heading(at))
                return (q[0] + math.sin(hh) * ahead, -6, q[2] + math.cos(hh) * ahead)
            under = [beyond(0, -12), beyond(road.length, 12)]
            loop = pts + under
            # Each car starts its own share of the way down.
            k = int(len(pts) * i / count)
            loop = loop[k:] + loop[:k]
            d = (loop[1][0] - loop[0][0], loop[1][2] - loop[0][2])
            yaw = round(math.degrees(math.atan2(d[0], d[1])), 2)
            mat = "Vehicle.Car%d" % (2 + (i + self.n) % 3)
            cars.append({"name": "FlowCar%d" % (i + 1), "position": self.L(loop[0]), "rotation": [0, yaw, 0], "components": [
                # Solid: a van that crosses into its lane runs into it; it
                # keeps its gap to what is ahead and stops at red lights.
                {"type": "RigidBody", "fields": {"mass": 1200, "kinematic": True}},
                {"type": "RouteMover", "enabled": True, "fields": {"route": [r3(p) for p in loop], "speed": 9 + i * 1.5, "loop": True,
                                                                   "gap": 8}}],
                "children": [
                    part("Body", "box", [1.8, 0.9, 4.2], mat, [0, 0.75, 0]),
                    part("Cabin", "box", [1.6, 0.62, 2.1], "Scenery.Glass", [0, 1.5, -0.2]),
                    part("Headlights", "box", [1.4, 0.16, 0.05], "Level.Headlight", [0, 0.85, 2.11]),
                    part("BrakeLights", "box", [1.4, 0.16, 0.05], "Level.BrakeLight", [0, 0.85, -2.11])]
                + [part("Wheel", "cylinder", [0.62, 0.24, 0.62], "Scenery.Tyre", [x, 0.31, z], [0, 0, 90])
                   for x in (-0.9, 0.9) for z in (-1.35, 1.35)]})
        return {"name": "Flow", "children": cars}

    # -- checks
    def check(self):
        name = self.name
        # Nothing of the road crosses itself.
        smp = self.road.samples
        for i in range(0, len(smp), 3):
            for j in range(i + 60, len(smp), 3):
                if math.hypot(smp[i][1] - smp[j][1], smp[i][2] - smp[j][2]) < ROAD_WIDTH + 2 * PAVEMENT + 4:
                    fail("%s: the road comes back on itself near %.0f m and %.0f m" % (name, smp[i][0], smp[j][0]))
        # The route meets the volumes in the level's order, and nothing else.
        expected = [k for k, _, met in self.volumes_in_order() if met]
        met, inside = [], set()
        pts = self.route_points
        for a, b in zip(pts, pts[1:]):
            n = max(1, int(math.dist(a, b) / 0.25))
            for i in range(n + 1):
                p = tuple(a[k] + (b[k] - a[k]) * i / n for k in range(3))
                for key, box, _ in self.volumes:
                    if box.contains(p):
                        if key not in inside:
                            inside.add(key)
                            met.append(key)
                    else:
                        inside.discard(key)
        if met != expected:
            fail("%s: the route meets %s\n  but the level's order is %s" % (name, met, expected))
        # Stops: the route slows to walking pace before each.
        # Start and placement points stand clear of every volume.
        sx, sz, heading = self.spec["start"]
        points = [("StartPoint", self.W(self.s_start, LANE, RIG_HEIGHT), heading)]
        points += [(e.kw["point"],) + self.placement(e) for e in self.events if e.kind == "stop"]
        points += self.extra_points
        for pname, p, h in points:
            for key, box, _ in self.volumes:
                if box.touches_van(p, h):
                    fail("%s: a van at %s stands in %s" % (name, pname, key))
        # Nothing solid stands in the van's way along the route (scenery boxes
        # and cylinders are solid, except under a volume or a mover).
        solids = []

        def walk(o, base, yaw, free):
            comps = o.get("components", [])
            types = {c["type"] for c in comps}
            free = free or bool(types & {"TriggerVolume", "RigidBody", "PathFollower", "RouteMover", "VehicleController"})
            lp = o.get("position", [0, 0, 0])
            d = rotate_y(lp, yaw)
            at = (base[0] + d[0], base[1] + d[1], base[2] + d[2])
            oy = yaw + o.get("rotation", [0, 0, 0])[1]
            for c in comps:
                if c["type"] == "MeshRenderer" and not free and c["fields"]["mesh"] in ("box", "cylinder"):
                    sz = c["fields"]["size"]
                    if at[1] + sz[1] / 2 > 0.3 and at[1] - sz[1] / 2 < 2.6:
                        solids.append((o["name"], at, oy, sz))
                    elif at[1] + sz[1] / 2 > 0.3:
                        self.tall_solids.append((o["name"], at, oy, sz))
            for k in o.get("children", []):
                if "include" in k:
                    for q in SHARED[k["include"][len("gameplay/"):-len(".json")]]:
                        walk(q, at, oy, free)
                else:
                    walk(k, at, oy, free)
        walk(self.doc, (0, 0, 0), 0, False)
        if not solids:
            fail("%s: no solid scenery found: the walk over the level is broken" % name)
        for cut, t, pos in self.camera_keys:
            for sname, at, oy, sz in solids + self.tall_solids:
                if Box(sname, at, (sz[0] + 0.6, sz[1] + 0.6, sz[2] + 0.6), oy).contains(pos):
                    fail("%s: %s's camera is inside %s at %.1f s" % (name, cut, sname, t))
        pts = self.route_points
        for sname, at, oy, sz in solids:
            box = Box(sname, at, (sz[0] + 2 * (VAN_HALF[0] + 0.3), 100, sz[2] + 2 * (VAN_HALF[0] + 0.3)), oy)
            for a, b in zip(pts, pts[1:]):
                n = max(1, int(math.dist(a, b)))
                for i in range(n + 1):
                    p = tuple(a[k] + (b[k] - a[k]) * i / n for k in range(3))
                    if box.contains(p):
                        fail("%s: %s stands in the van's way at %s" % (name, sname, r3(p)))
        # Nothing that moves by itself starts inside a volume.
        movers = list(self.movers) + [("%s/Passenger%d" % (g, i), path[0]) for g, _, _, paths in self.passenger_paths
                                      for i, path in enumerate(paths)]
        for mname, p in movers:
            for key, box, _ in self.volumes:
                if key != mname and box.contains((p[0], 0.5, p[2])):
                    fail("%s: %s starts inside %s" % (name, mname, key))
        # Passengers reach the van's door; those who leave never cross it.
        for group, mode, ev, paths in self.passenger_paths:
            p, h = self.placement(ev)
            c = rotate_y(BOARDING[0], h)
            box = Box("Boarding", (p[0] + c[0], p[1] + c[1], p[2] + c[2]), BOARDING[1], h)
            for i, path in enumerate(paths):
                if mode == "pick":
                    if not box.contains(path[-1]):
                        fail("%s: %s/Passenger%d stops short of the door" % (name, group, i))
                    if box.contains(path[0]):
                        fail("%s: %s/Passenger%d waits inside the door" % (name, group, i))
                else:
                    for a, b in zip(path, path[1:]):
                        for t in range(41):
                            q = tuple(a[k] + (b[k] - a[k]) * t / 40 for k in range(3))
                            if box.contains(q):
                                fail("%s: %s/Passenger%d would board again on the way out" % (name, group, i))

    def volumes_in_order(self):
        return sorted(self.volumes, key=lambda v: self.s_of_box(v[1]))

    def s_of_box(self, box):
        best, best_s = 1e9, 0
        for smp in self.road.samples:
            d = math.hypot(smp[1] - box.centre[0], smp[2] - box.centre[2])
            if d < best:
                best, best_s = d, smp[0]
        return best_s


# ---------------------------------------------------------------- the five levels

def people(name, at, count=3, active=True):
    """A group of standing figures around a point on the road (distance
    along it, lateral offset)."""
    def build(lv):
        s, lat = at(lv) if callable(at) else at
        h = lv.road.heading(s)
        kids = []
        for i in range(count):
            p = lv.W(s + (i - (count - 1) / 2) * 1.3, lat + (i % 2) * 0.7, FIGURE_Y)
            kids.append({"name": "Figure%d" % i, "position": lv.L(p), "rotation": [0, round(h - 90 * (1 if lat > 0 else -1), 1), 0],
                         "children": [include(list(LOOKS)[(i * 5 + lv.n + 3) % len(LOOKS)])]})
        o = {"name": name, "children": kids}
        if not active:
            o["active"] = False
        return o
    return build


def animal(name, kind, at, components=(), route=None, active=True, count=1, speed=None):
    """An animal (or a few) standing at (distance, lateral); `route` gives the
    RouteMover's way as (distance, lateral) pairs, world space, starting
    where the animal stands."""
    def build(lv):
        o = {"name": name}
        if not active:
            o["active"] = False
        comps = list(components)
        if route:
            pts = [lv.W(rs, rl) for rs, rl in route]
            pos = pts[0]
            d = (pts[1][0] - pts[0][0], pts[1][2] - pts[0][2])
            yaw = math.degrees(math.atan2(d[0], d[1]))
            fields = {"route": [r3(p) for p in pts]}
            if speed:
                fields["speed"] = speed
            comps.append({"type": "RouteMover", "fields": fields})
            o["position"] = lv.L(pos)
            o["rotation"] = [0, round(yaw, 2), 0]
            o["children"] = [include(kind)]
        elif count == 1:
            s, lat = at
            o["position"] = lv.L(lv.W(s, lat))
            o["rotation"] = [0, round(lv.road.heading(s) + 60, 1), 0]
            o["children"] = [include(kind)]
        else:
            s, lat = at
            o["children"] = [{"name": "%s%d" % (kind, i), "position": lv.L(lv.W(s + i * 3.5, lat + (i % 2) * 3)),
                              "rotation": [0, round(lv.road.heading(s) + 40 * i, 1), 0], "children": [include(kind)]} for i in range(count)]
        if comps:
            o["components"] = comps
        return o
    return build


def empty(name, active=True, components=None):
    def build(lv):
        o = {"name": name}
        if not active:
            o["active"] = False
        if components:
            o["components"] = components
        return o
    return build


def barrier_arm(name, ev_name, side, components):
    def build(lv):
        s = lv.ev(ev_name).s
        c = lv.W(s, side * (ROAD_WIDTH / 2 + 1.2))
        return {"name": name, "position": lv.L(c), "rotation": [0, round(lv.road.heading(s), 2), 0], "components": components,
                # The arm stands raised beside the road: scenery is solid, and a
                # lowered arm would stop the van.
                "children": [part("Post", "box", [0.5, 1.4, 0.5], "Level.Pole", [0, 0.7, 0]),
                             part("Arm", "box", [0.18, ROAD_WIDTH / 2, 0.18], "Level.Barrier", [0, 1.4 + ROAD_WIDTH / 4, 0])]}
    return build


def bike(name, at, active=True):
    def build(lv):
        s, lat = at(lv)
        o = {"name": name, "position": lv.L(lv.W(s, lat, 0.2)), "rotation": [0, round(lv.road.heading(s), 1), 0], "children": [include("Bike")]}
        if not active:
            o["active"] = False
        return o
    return build


def helicopter(name, ev_name):
    def build(lv):
        s = lv.ev(ev_name).s + 40
        return {"name": name, "active": False, "position": lv.L(lv.W(s, -14, 30)), "rotation": [0, round(lv.road.heading(s) - 120, 1), 0],
                "children": [include("Helicopter")]}
    return build


def at_stop(stop, lateral, ahead=0.0):
    return lambda lv: (lv.ev(stop).s + PLACE_AHEAD + ahead, lateral)


def at_ev(ev, lateral, ahead=0.0):
    return lambda lv: (lv.ev(ev).s + ahead, lateral)


def zoo(lv):
    """The zoo beside L1's road: an enclosure with a fence and a gate sign,
    from "Attentionzoo" to the last stop."""
    a, b = lv.ev("Attentionzoo").s + 5, lv.final.s - 6
    out = []
    s = a
    while s < b:
        for lat in (ROAD_WIDTH / 2 + PAVEMENT + 2, ROAD_WIDTH / 2 + PAVEMENT + 32):
            c = lv.W(s + 2.5, lat)
            out.append(obj("ZooFence", "box", [0.2, 2.2, 5.2], "Scenery.ZooFence", lv.L((c[0], 1.1, c[2])), [0, round(lv.road.heading(s), 2), 0]))
        s += 5
    for ss in (a, s):
        c = lv.W(ss, ROAD_WIDTH / 2 + PAVEMENT + 17)
        out.append(obj("ZooFence", "box", [30, 2.2, 0.2], "Scenery.ZooFence", lv.L((c[0], 1.1, c[2])), [0, round(lv.road.heading(ss), 2), 0]))
    c = lv.W(a + 3, ROAD_WIDTH / 2 + PAVEMENT + 1)
    out.append(obj("ZooGate", "box", [0.4, 4.5, 0.4], "Scenery.ZooFence", lv.L((c[0], 2.25, c[2])),
                   children=[obj("Board", "box", [0.3, 1.4, 5], "Level.ZooBoard", [0, 2.6, 0])]))
    lv.keep_out.append((lv.W((a + b) / 2, ROAD_WIDTH / 2 + PAVEMENT + 17), max(20, (b - a) / 2 + 4)))
    return out


def zoo_data(lv):
    a, b = lv.ev("Attentionzoo").s + 8, lv.final.s - 10
    kinds = ["Gorilla", "Deer", "Cheetah", "Cow", "Deer", "Gorilla", "Wolf", "Cheetah"]
    kids = []
    for i, k in enumerate(kinds):
        s = a + (b - a) * i / (len(kinds) - 1)
        c = lv.W(s, ROAD_WIDTH / 2 + PAVEMENT + 8 + (i % 3) * 7)
        kids.append({"name": "%s%d" % (k, i), "position": lv.L(c), "rotation": [0, 37 * i, 0], "children": [include(k)]})
    return {"name": "ZooData", "active": False, "children": kids}


def tunnel_body(ev_name):
    def build(lv):
        e = lv.ev(ev_name)
        if not lv.road.on_straight(e.s - TUNNEL_LENGTH / 2 - 2, e.s + TUNNEL_LENGTH / 2 + 2):
            fail("%s: the tunnel must lie on a straight piece of road" % lv.name)
        h = round(lv.road.heading(e.s), 3)
        out = []
        for side in (-1, 1):
            c = lv.W(e.s, side * (ROAD_WIDTH / 2 + PAVEMENT + 0.8))
            out.append(obj("TunnelWall", "box", [1.6, 6.5, TUNNEL_LENGTH], "Level.Tunnel", lv.L((c[0], 3.25, c[2])), [0, h, 0]))
        c = lv.W(e.s, 0)
        out.append(obj("TunnelRoof", "box", [ROAD_WIDTH + 2 * PAVEMENT + 3.2, 1.2, TUNNEL_LENGTH], "Level.Tunnel", lv.L((c[0], 7.1, c[2])), [0, h, 0]))
        out.append(obj("TunnelHill", "sphere", [ROAD_WIDTH + 40, 24, TUNNEL_LENGTH - 2], "Scenery.Leaves", lv.L((c[0], 4, c[2])), [0, h, 0]))
        for end in (-1, 1):
            c = lv.W(e.s + end * TUNNEL_LENGTH / 2, 0)
            out.append(obj("TunnelPortal", "box", [ROAD_WIDTH + 2 * PAVEMENT + 3.2, 2.2, 0.8], "Level.TunnelPortal", lv.L((c[0], 7.6, c[2])), [0, h, 0]))
        lv.keep_out.append((lv.W(e.s, 0), TUNNEL_LENGTH / 2 + 22))
        return out
    return build


def stop_cut(stop, length, radius=13, height=5, turns=0.5, start=30):
    def keys(lv):
        p, _ = lv.placement(lv.ev(stop))
        return lv.orbit((p[0], 0.5, p[2]), length, radius, height, turns, start)
    return keys


def chase_cut(ev_name, length):
    """From beside the held van to the crossing ahead and back."""
    def keys(lv):
        s = lv.ev(ev_name).s
        look = lv.W(s + 28, 0, 1)
        return [(0.0, lv.W(s - 8, 8, 4), look), (length * 0.5, lv.W(s + 12, -9, 5), look),
                (length, lv.W(s + 36, 10, 6), lv.W(s, LANE, 1))]
    return keys


def back_door_cut(stop, length):
    def keys(lv):
        s = lv.ev(stop).s + PLACE_AHEAD
        van = lv.W(s, LANE, 1.4)
        return [(0.0, lv.W(s - 12, LANE + 3, 3.5), van), (length * 0.5, lv.W(s - 8, LANE + 5, 2.8), van), (length, lv.W(s - 7, LANE - 1, 2.5), van)]
    return keys


# How each level's first stop is staged: where its passengers wait (metres
# along the road from the van's door, metres out from the kerb's edge of the
# road) and what stands behind them.
def _queue(i, n):
    return 1.6 - i * 1.0, 1.7


def _cluster(i, n):
    a = math.pi * 2 * i / n + 0.4
    return math.cos(a) * 0.95, 2.5 + math.sin(a) * 0.95


def _spread(i, n):
    return (i - (n - 1) / 2) * 2.6, 1.9 + (i % 2) * 0.9


def _crowd(i, n):
    return (i - (n - 1) / 2) * 1.05, 1.5 + ((i * 7) % 3) * 0.55


def _pairs(i, n):
    return (-1.9 if i < n / 2 else 1.9) + (i % 2) * 0.75, 1.8 + (i % 2) * 0.5


def _zoo_gate():
    """A ticket kiosk with a striped awning and balloons."""
    balloons = [obj("Balloon", "sphere", [0.45, 0.55, 0.45], m, [0.3 * k, 2.9 + 0.25 * (k % 2), 0.25 * k])
                for k, m in enumerate(("Street.SignRed", "Street.SignBlue", "Street.StopBoard"))]
    return [("TicketKiosk", -6, 5.2, [obj("Booth", "box", [2.0, 2.4, 2.2], "Level.ZooBoard", [0, 1.2, 0]),
                                     obj("Awning", "box", [2.4, 0.15, 2.6], "Street.SignRed", [-0.2, 2.5, 0], [0, 0, 8]),
                                     obj("Window", "box", [0.05, 0.8, 1.2], "Scenery.Glass", [-1.03, 1.4, 0])]),
            ("Balloons", -3.6, 4.4, [obj("String", "cylinder", [0.02, 2.6, 0.02], "Street.SignWhite", [0, 1.3, 0])] + balloons)]


def _farm_gate():
    """Hay bales and a milk churn by a field gate."""
    bales = [obj("Bale", "cylinder", [1.2, 1.3, 1.2], "Scenery.Field", [0, 0.6, z], [90, 0, 0]) for z in (-0.7, 0.7)]
    return [("HayBales", -5, 4.8, bales + [obj("Bale", "cylinder", [1.2, 1.3, 1.2], "Scenery.Field", [0, 1.6, 0], [90, 0, 0])]),
            ("FieldGate", 4.5, 4.6, [obj("Bar", "box", [0.1, 0.12, 3.2], "Scenery.Fence", [0, 0.4 + 0.35 * k, 0]) for k in range(3)]
             + [obj("Post", "box", [0.18, 1.4, 0.18], "Scenery.Fence", [0, 0.7, z]) for z in (-1.6, 1.6)]),
            ("MilkChurn", 2.4, 3.9, [obj("Churn", "cylinder", [0.45, 0.8, 0.45], "Level.Pole", [0, 0.4, 0]),
                                     obj("Lid", "cylinder", [0.3, 0.1, 0.3], "Level.Pole", [0, 0.85, 0])])]


def _suburb_corner():
    """A post box on the pavement and a garden hedge behind it."""
    return [("PostBox", -3.2, 3.2, [obj("Box", "cylinder", [0.55, 1.25, 0.55], "Street.SignRed", [0, 0.62, 0]),
                                   obj("Cap", "sphere", [0.58, 0.3, 0.58], "Street.SignRed", [0, 1.25, 0])]),
            ("Hedge", 0, 6.4, [obj("Hedge", "box", [1.0, 1.2, 9.0], "Scenery.FoliageDark", [0, 0.6, 0])]),
            ("Bike", 4.0, 4.3, [obj("Wheel", "cylinder", [0.66, 0.06, 0.66], "Scenery.Tyre", [0, 0.33, z], [90, 0, 0]) for z in (-0.5, 0.5)]
             + [obj("Frame", "box", [0.05, 0.05, 1.0], "Vehicle.Bike", [0, 0.7, 0])])]


def _city_corner():
    """A news stand, a bin and a row of bollards."""
    return [("NewsStand", -5.2, 4.9, [obj("Stand", "box", [1.6, 2.2, 2.4], "Street.ShelterFrame", [0, 1.1, 0]),
                                     obj("Papers", "box", [0.05, 0.7, 1.8], "Street.SignWhite", [-0.83, 1.1, 0]),
                                     obj("Top", "box", [1.9, 0.2, 2.7], "Street.StopBoard", [0, 2.3, 0])]),
            ("Bin", 3.3, 2.9, [obj("Bin", "cylinder", [0.5, 0.9, 0.5], "Street.Post", [0, 0.45, 0])]),
            ("Bollards", 0, 0.5, [obj("Bollard", "cylinder", [0.2, 0.9, 0.2], "Street.Post", [0, 0.45, z]) for z in (-6.5, -5.0, 5.5, 7.0)])]


def _coast_front():
    """A beach umbrella over a bench and a lifebuoy on its post."""
    return [("Umbrella", -4.5, 4.8, [obj("Pole", "cylinder", [0.08, 2.6, 0.08], "Street.SignWhite", [0, 1.3, 0]),
                                    obj("Shade", "cone", [2.6, 0.7, 2.6], "Street.SignBlue", [0, 2.7, 0]),
                                    obj("Bench", "box", [0.5, 0.1, 1.8], "Street.Bench", [0.5, 0.45, 0])]),
            ("Lifebuoy", 4.2, 4.6, [obj("Post", "box", [0.12, 1.8, 0.12], "Scenery.Fence", [0, 0.9, 0]),
                                   obj("Ring", "cylinder", [0.75, 0.12, 0.75], "Street.SignRed", [-0.1, 1.3, 0], [0, 0, 90])])]


STAGING = {
    1: {"arrange": _queue, "props": _zoo_gate},
    2: {"arrange": _cluster, "props": _farm_gate},
    3: {"arrange": _spread, "props": _suburb_corner},
    4: {"arrange": _crowd, "props": _city_corner},
    5: {"arrange": _pairs, "props": _coast_front},
}

LEVELS = [
    {"name": "Level1", "content": 1, "root": (0, 0, 0), "start": (12, -40, 90), "van": "Player1",
     "intro": "TimelineL1P1", "intro_len": 37.4,
     "turns": [None, (60, 40), None, (45, -45), None, (50, 35), (40, -30), None, (60, 25), None, (50, -30), None],
     "events": [W(), Stop("ParkingpointL1", "", "PickPersonL1", "P0", active=False),
                Ev("checkpoint", "Checkpoint1", "CheckPointsL1", "Checkpoint"), Z("L1SpeedUp", "CheckPointsL1"),
                Stop("PickP2L1", "CheckPointsL1", "PickP2L1", "P1"), Z("L1SpeedLow", "CheckPointsL1"),
                Z("ShakaLaka", "CheckPointsL1"), Z("Attentionzoo", "CheckPointsL1"), Z("ZooActive", "CheckPointsL1", gap=60),
                Stop("ParkingpointL1P2", "", "DropPersonL1", "P2", active=False, final=True),
                Ev("after", "L1SpeedNormal", "CheckPointsL1"), Ev("after", "RukoBhai", "CheckPointsL1")],
     "groups": [("CheckPointsL1", False)],
     "passengers": [("Level1Passengers", "ParkingpointL1", "pick", 4), ("Level1P2Passengers", "PickP2L1", "pick", 3),
                    ("Level1P3Passengers", "ParkingpointL1P2", "drop", 5)],
     "water": ("L1SpeedLow", -1), "traffic": [("Checkpoint1", 16), ("ShakaLaka", 14)],
     "city": lambda lv: lv.ev("L1SpeedLow").s,
     "features": lambda lv: zoo(lv),
     "objects": [("StandingPL1", people("StandingPL1", at_stop("ParkingpointL1", 7.5, 6))),
                 ("StandingP2", people("StandingP2", at_stop("PickP2L1", 7.5, 6), active=False)),
                 ("ZooData", zoo_data),
                 ("SittingPesenger", empty("SittingPesenger")),
                 ("DropPesenger", empty("DropPesenger", active=False))],
     "cutscenes": [("BackdorTimeL", 10, back_door_cut("PickP2L1", 10)),
                   ("TimelineL1P2", 23, stop_cut("ParkingpointL1P2", 23, 16, 7, 0.9))],
     "cutscene_fields": {"BackdorTimeL": {"duration": 10}, "TimelineL1P2": {"duration": 23}},
     "cutscene_active": {"TimelineL1P1": True}},

    {"name": "Level2", "content": 2, "root": (1000, 0, 0), "start": (-8, 25, 180), "van": "Player2",
     "intro": "TimelineL2P1", "intro_len": 28.4,
     "turns": [None, (50, -40), None, (60, 30), None, (45, 45), (50, -40), None, (40, -35), (60, 30), None, (50, 30), None],
     "events": [W(), Stop("ParkingpointL2", "", "PickPersonL2", "P3", active=False),
                Ev("checkpoint", "Checkpoint1", "CheckPointsL2", "Checkpoint"), Z("LBarrier1", "CheckPointsL2", pair="RBarrier1"),
                Stop("PickP2L2", "CheckPointsL2", "PickP2L2", "P4"), Z("HalicopterS", "CheckPointsL2"), Z("pikpersnL2", "CheckPointsL2"),
                Stop("DropP1L2", "CheckPointsL2", "DropPersonL2", "P5"), Z("HirnwlkL", "CheckPointsL2"), Z("CrowA", "CheckPointsL2"),
                Ev("tunnel", "TunnelCube", "CheckPointsL2"), Z("Terminal", "CheckPointsL2"),
                Stop("ParkingpointL2P2", "CheckPointsL2", "DropPersonL2S", "P6", final=True)],
     "groups": [("CheckPointsL2", False)],
     "passengers": [("Level2Passengers", "ParkingpointL2", "pick", 4), ("Level2P2Passengers", "PickP2L2", "pick", 3),
                    ("Level2P3PassengersD1", "DropP1L2", "drop", 2), ("Level2DPassengers", "ParkingpointL2P2", "drop", 5)],
     "water": ("HalicopterS", -1), "traffic": [("Checkpoint1", 18), ("HirnwlkL", 12)],
     "city": lambda lv: lv.ev("HalicopterS").s,
     "features": lambda lv: tunnel_body("TunnelCube")(lv),
     "objects": [("StandingPL2", people("StandingPL2", at_ev("LBarrier1", 7.5, -6), 4)),
                 ("AnimalsL21", None),
                 ("HelicopterObG", helicopter("HelicopterObG", "HalicopterS")),
                 ("HirnL2", None), ("WolfL2", None), ("CowWalk", None),
                 ("BirdsL2", lambda lv: {"name": "BirdsL2", "position": lv.L(lv.W(lv.ev("CrowA").s + 12, 10)), "children": [include("Birds")]}),
                 ("PublicEnd", people("PublicEnd", at_stop("ParkingpointL2P2", 8, 8), 4, active=False)),
                 ("PStand", people("PStand", at_stop("DropP1L2", 9, 5), 2, active=False)),
                 ("Sitp1", empty("Sitp1")),
                 ("DropPesengerL2P1", empty("DropPesengerL2P1", active=False)),
                 ("DropPassengerL2", empty("DropPassengerL2", active=False)),
                 ("SittingPesengerL2", empty("SittingPesengerL2")),
                 ("LBarrier", barrier_arm("LBarrier", "LBarrier1", 1, [{"type": "Animator", "enabled": False}])),
                 ("RBarrier", barrier_arm("RBarrier", "LBarrier1", -1, [{"type": "Animator", "enabled": False}]))],
     "cutscene_fields": {}, "cutscene_active": {"TimelineL2P1": True}},

    {"name": "Level3", "content": 3, "root": (0, 0, 1000), "start": (30, 6, -90), "van": "Player3",
     "intro": "TimelineL3P1", "intro_len": 7,
     "turns": [None, (45, 35), None, (50, -45), (60, 30), None, (40, -30), (50, 30), None],
     "events": [W(), Stop("ParkingpointL3", "", "PickPersonL3", "P7"),
                Ev("checkpoint", "Checkpoint1", "CheckPointsL3", "Checkpoint"), Z("pikpersnL3", "CheckPointsL3"),
                Z("SpeedL3", "CheckPointsL3"), Z("ParkAsset", "CheckPointsL3"), Z("RukoBhaii", "CheckPointsL3"),
                Z("GOat", "CheckPointsL3"), Stop("ParkingpointL3P2", "", "DropPersonL3", "P8", active=False, final=True)],
     "groups": [("CheckPointsL3", True)],
     "passengers": [("Level3Passengers", "ParkingpointL3", "pick", 3)],
     "water": ("SpeedL3", 1), "traffic": [("pikpersnL3", 14)],
     "city": lambda lv: lv.ev("pikpersnL3").s,
     "objects": [("PStandPasenger", people("PStandPasenger", at_stop("ParkingpointL3", 8, -5), 3)),
                 ("BusBike", bike("BusBike", at_stop("ParkingpointL3", 6.2, -4), active=False)),
                 ("BikeUpD", bike("BikeUpD", at_stop("ParkingpointL3", 7.5, 4))),
                 ("SittingPesengerL3", empty("SittingPesengerL3", active=False)),
                 ("GoatsL3", animal("GoatsL3", "Goat", None, count=3, at=None) if False else (lambda lv: animal("GoatsL3", "Goat", (lv.ev("GOat").s + 10, 13), count=3)(lv))),
                 ("ParkStandingPL3", people("ParkStandingPL3", at_ev("ParkAsset", 12, 8), 4, active=False))],
     "cutscenes": [("TimelineL3P2", 23.3, stop_cut("ParkingpointL3", 23.3, 12, 4.5, 0.8, 60)),
                   ("TimelineL3P3", 13, stop_cut("ParkingpointL3P2", 13, 15, 8, 0.4, 200))],
     "cutscene_fields": {"TimelineL3P2": {"duration": 23.3}, "TimelineL3P3": {"duration": 13}},
     "cutscene_active": {"TimelineL3P1": True}},

    {"name": "Level4", "content": 4, "root": (1000, 0, 1000), "start": (5, -60, 45), "van": "Player4",
     "intro": "TimelineL4P1", "intro_len": 16,
     "turns": [None, (55, -40), None, (45, 35), None, (60, -30), (50, 40), None],
     "events": [W(), Stop("ParkingpointL4", "", "PickPersonL4", "P9", active=False),
                Ev("checkpoint", "Checkpoint1", "CheckPointsL4", "Checkpoint"), Ev("cutscene", "CutS", "CheckPointsL4"),
                Z("LBarrier2", "CheckPointsL4", pair="RBarrier2"), Z("Samosa", "CheckPointsL4"), Z("DriverBhai", "CheckPointsL4"),
                Stop("ParkingpointL4P2", "CheckPointsL4", "DropPersonL4", "P10", final=True)],
     "groups": [("CheckPointsL4", False)],
     "passengers": [("Level4Passengers", "ParkingpointL4", "pick", 4), ("Level4P2Passengers", "ParkingpointL4P2", "drop", 4)],
     "water": ("Samosa", 1), "traffic": [("Checkpoint1", 16)],
     "city": lambda lv: lv.ev("CutS").s,
     "objects": [("PublickDataL4", people("PublickDataL4", at_ev("LBarrier2", 7.5, -7), 4, active=False)),
                 ("StandingPL4", people("StandingPL4", at_stop("ParkingpointL4", 7.5, 6), 3)),
                 ("AnimalsL31", None), ("CHeetahL4", None),
                 ("Gorilla1", None), ("Gorilla2", None),
                 ("LBarrier2", barrier_arm("LBarrier2", "LBarrier2", 1, [{"type": "Animator", "enabled": False}])),
                 ("RBarrier2", barrier_arm("RBarrier2", "LBarrier2", -1, [{"type": "Animator", "enabled": False}])),
                 ("DropPesengerL4", empty("DropPesengerL4", active=False)),
                 ("SittingPesengerL4", empty("SittingPesengerL4"))],
     "cutscenes": [("TimelineL4P2", 10, chase_cut("CutS", 10))],
     "cutscene_fields": {"TimelineL4P2": {"duration": 10}}, "cutscene_active": {"TimelineL4P1": True}},

    {"name": "Level5", "content": 5, "root": (2000, 0, 0), "start": (-25, -15, 135), "van": "Player2",
     "intro": "TimelineL5P1", "intro_len": 16,
     "turns": [None, (50, -45), None, (45, 30), None, (60, -25), (50, 40), None, (40, -35), None, (55, 30), (50, -30), None],
     "events": [W(), Stop("ParkingpointL5", "", "PickPersonL5", "P11", active=False),
                Ev("checkpoint", "Checkpoint1", "CheckPointsL5", "Checkpoint"), Z("L5SpeedLow", "CheckPointsL5"),
                Stop("ParkingpointL5P2", "CheckPointsL5", "PickP2L5", "P12"), Ev("cutscene", "CutSL5", "CheckPointsL5"),
                Z("L5Speedup", "CheckPointsL5"), Z("TigerPlay", "CheckPointsL5"), Z("AL5SpeedUp", "CheckPointsL5"),
                Ev("tunnel", "TunnelCube", "CheckPointsL5"), Z("L5SpeedLow1", "CheckPointsL5"), Z("slowL5", "CheckPointsL5"),
                Stop("ParkingpointL5P3", "CheckPointsL5", "DropPersonL5", "P13", final=True)],
     "groups": [("CheckPointsL5", False)],
     "passengers": [("Level5Passengers", "ParkingpointL5", "pick", 4), ("Level5P2Passengers", "ParkingpointL5P2", "pick", 3),
                    ("Level5DropPassengers", "ParkingpointL5P3", "drop", 6)],
     "water": ("TigerPlay", -1), "traffic": [("Checkpoint1", 14), ("L5SpeedLow1", 12)],
     "city": lambda lv: lv.ev("L5SpeedLow").s,
     "features": lambda lv: tunnel_body("TunnelCube")(lv),
     "objects": [("StandingPL5", people("StandingPL5", at_stop("ParkingpointL5", 7.5, 6), 3)),
                 ("PassengerL5P2", people("PassengerL5P2", at_stop("ParkingpointL5P2", 7.5, 6), 2, active=False)),
                 ("LastPassengerL5", people("LastPassengerL5", at_stop("ParkingpointL5P3", 8, 8), 3, active=False)),
                 ("AnimalsL5", None), ("cheetahL5", None),
                 ("SittingPesengerL5", empty("SittingPesengerL5")),
                 ("DropPesengerL5", empty("DropPesengerL5", active=False))],
     "cutscenes": [("TimelineL5P2", 10, chase_cut("CutSL5", 10))],
     "cutscene_fields": {"TimelineL5P2": {"duration": 10}}, "cutscene_active": {"TimelineL5P1": True}},
]


def animals_of(spec):
    """The animals, whose places depend on the volumes that set them off."""
    n = spec["content"]
    table = {}
    if n == 2:
        table = {
            "AnimalsL21": lambda lv: animal("AnimalsL21", "Deer", (lv.ev("HalicopterS").s + 20, 16), count=3, active=False)(lv),
            "HirnL2": lambda lv: animal("HirnL2", "Deer", (lv.ev("HirnwlkL").s + 22, 9), active=False)(lv),
            "WolfL2": lambda lv: animal("WolfL2", "Wolf", (lv.ev("pikpersnL2").s + 18, -11), [{"type": "Animator", "enabled": False}])(lv),
            "CowWalk": lambda lv: animal("CowWalk", "Cow", None, [{"type": "Animator", "enabled": False}],
                                         route=[(lv.ev("CrowA").s + 30, -14), (lv.ev("CrowA").s + 32, 0), (lv.ev("CrowA").s + 34, 16)], speed=1.5)(lv),
        }
    if n == 4:
        table = {
            "AnimalsL31": lambda lv: animal("AnimalsL31", "Gorilla", (lv.ev("Samosa").s + 15, -12), count=3, active=False)(lv),
            "CHeetahL4": lambda lv: animal("CHeetahL4", "Cheetah", None, route=[(lv.ev("CutS").s + 28, -22), (lv.ev("CutS").s + 28, 0), (lv.ev("CutS").s + 30, 24)], speed=7)(lv),
            "Gorilla1": lambda lv: animal("Gorilla1", "Gorilla", None, [{"type": "ClipAnimation", "enabled": False, "fields": {"clip": "Gorilla1"}}],
                                          route=[(lv.ev("LBarrier2").s + 6, 10), (lv.ev("LBarrier2").s + 20, 11), (lv.ev("LBarrier2").s + 34, 16)], speed=2)(lv),
            "Gorilla2": lambda lv: animal("Gorilla2", "Gorilla", None, [{"type": "ClipAnimation", "enabled": False, "fields": {"clip": "Gorilla2"}}],
                                          route=[(lv.ev("LBarrier2").s + 8, -10), (lv.ev("LBarrier2").s + 22, -11), (lv.ev("LBarrier2").s + 36, -17)], speed=2)(lv),
        }
    if n == 5:
        table = {
            "AnimalsL5": lambda lv: animal("AnimalsL5", "Deer", (lv.ev("Checkpoint1").s - 10, 14), count=2, active=False)(lv),
            "cheetahL5": lambda lv: animal("cheetahL5", "Tiger", None, [{"type": "ClipAnimation", "enabled": False, "fields": {"clip": "cheetahL5"}}],
                                           route=[(lv.ev("TigerPlay").s + 10, 12), (lv.ev("TigerPlay").s + 40, 11), (lv.ev("TigerPlay").s + 70, 14)], speed=9)(lv),
        }
    return table


MATERIALS = [
    ("Figure.Skin", [0.85, 0.66, 0.5, 1]), ("Figure.Trousers", [0.2, 0.22, 0.3, 1]),
    ("Figure.SkinDark", [0.42, 0.28, 0.18, 1]), ("Figure.SkinLight", [0.96, 0.8, 0.7, 1]), ("Figure.SkinTan", [0.7, 0.5, 0.34, 1]),
    ("Figure.HairDark", [0.25, 0.16, 0.1, 1]), ("Figure.HairBlack", [0.06, 0.05, 0.05, 1]), ("Figure.HairBlond", [0.9, 0.78, 0.45, 1]),
    ("Figure.HairGrey", [0.7, 0.7, 0.7, 1]), ("Figure.HairRed", [0.65, 0.25, 0.1, 1]),
    ("Figure.ShirtYellow", [0.95, 0.8, 0.2, 1]), ("Figure.ShirtPurple", [0.5, 0.25, 0.6, 1]), ("Figure.ShirtWhite", [0.92, 0.92, 0.9, 1]),
    ("Figure.Jeans", [0.25, 0.35, 0.6, 1]), ("Figure.Skirt", [0.6, 0.15, 0.3, 1]), ("Figure.Shoe", [0.12, 0.1, 0.09, 1]),
    ("Figure.Cap", [0.15, 0.4, 0.2, 1]), ("Figure.Eye", [0.05, 0.05, 0.08, 1]), ("Figure.Mouth", [0.55, 0.2, 0.2, 1]),
    ("Animal.CowPatch", [0.08, 0.07, 0.07, 1]), ("Animal.Horn", [0.85, 0.8, 0.7, 1]), ("Animal.Udder", [0.9, 0.65, 0.65, 1]),
    ("Animal.Hoof", [0.12, 0.1, 0.08, 1]), ("Animal.Goat", [0.82, 0.78, 0.7, 1]), ("Animal.GoatBeard", [0.6, 0.58, 0.52, 1]),
    ("Animal.Tiger", [0.9, 0.5, 0.12, 1]), ("Animal.Spots", [0.08, 0.07, 0.06, 1]), ("Animal.WolfDark", [0.28, 0.28, 0.3, 1]),
    ("Animal.Bird", [0.12, 0.12, 0.14, 1]), ("Animal.Beak", [0.95, 0.7, 0.1, 1]),
    ("Figure.ShirtRed", [0.8, 0.25, 0.22, 1]), ("Figure.ShirtBlue", [0.25, 0.4, 0.8, 1]),
    ("Figure.ShirtGreen", [0.3, 0.65, 0.35, 1]), ("Figure.ShirtDriver", [0.15, 0.2, 0.45, 1]),
    ("Animal.Cow", [0.95, 0.93, 0.88, 1]), ("Animal.CowLegs", [0.2, 0.16, 0.12, 1]),
    ("Animal.Wolf", [0.45, 0.45, 0.48, 1]), ("Animal.Deer", [0.62, 0.42, 0.25, 1]), ("Animal.DeerLegs", [0.4, 0.28, 0.17, 1]),
    ("Animal.Cheetah", [0.9, 0.7, 0.3, 1]), ("Animal.Gorilla", [0.15, 0.14, 0.14, 1]),
    ("Vehicle.Helicopter", [0.85, 0.2, 0.15, 1]), ("Vehicle.Rotor", [0.15, 0.15, 0.15, 1]), ("Vehicle.Bike", [0.1, 0.45, 0.75, 1]),
    ("Vehicle.Car0", [0.75, 0.75, 0.78, 1]), ("Vehicle.Car1", [0.3, 0.5, 0.3, 1]),
    ("Level.Marker", [1.0, 0.82, 0.1, 0.8]), ("Level.CheckpointOn", [0.9, 0.2, 0.15, 1]), ("Level.CheckpointOff", [0.2, 0.8, 0.3, 1]),
    ("Level.Pole", [0.5, 0.5, 0.52, 1]), ("Level.Barrier", [0.95, 0.1, 0.1, 1]), ("Level.Blinker", [1.0, 0.6, 0.05, 1]),
    ("Level.Headlight", [1.0, 1.0, 0.85, 1]), ("Level.BrakeLight", [0.8, 0.05, 0.05, 1]),
    ("Level.Tunnel", [0.5, 0.48, 0.45, 1]), ("Level.TunnelPortal", [0.35, 0.33, 0.3, 1]), ("Level.ZooBoard", [0.3, 0.6, 0.25, 1]),
    ("Scenery.Water", [0.2, 0.45, 0.75, 0.9]), ("Scenery.Bank", [0.45, 0.38, 0.25, 1]), ("Scenery.Field", [0.7, 0.68, 0.3, 1]),
    ("Scenery.FieldDark", [0.42, 0.5, 0.22, 1]), ("Scenery.Fence", [0.55, 0.4, 0.25, 1]), ("Scenery.ZooFence", [0.3, 0.3, 0.28, 1]),
    ("Street.Post", [0.22, 0.24, 0.26, 1]), ("Street.LampHead", [1.0, 0.95, 0.78, 1]), ("Street.SignBlue", [0.12, 0.3, 0.72, 1]),
    ("Street.SignRed", [0.85, 0.12, 0.1, 1]), ("Street.SignWhite", [0.95, 0.95, 0.93, 1]), ("Street.ShelterGlass", [0.6, 0.75, 0.85, 0.45]),
    ("Street.ShelterFrame", [0.3, 0.45, 0.4, 1]), ("Street.Bench", [0.5, 0.33, 0.2, 1]), ("Street.Housing", [0.1, 0.1, 0.1, 1]),
    ("Street.LightRed", [0.95, 0.1, 0.08, 1]), ("Street.LightAmber", [1.0, 0.62, 0.05, 1]), ("Street.LightGreen", [0.1, 0.9, 0.35, 1]),
    ("Street.LightOff", [0.1, 0.1, 0.1, 1]),
    ("Street.StopBoard", [0.98, 0.8, 0.1, 1]),
    ("Vehicle.Car2", [0.7, 0.12, 0.12, 1]), ("Vehicle.Car3", [0.15, 0.25, 0.55, 1]), ("Vehicle.Car4", [0.9, 0.85, 0.75, 1]),
]
# How much of its colour each lamp shows unlit.
GLOWING = {"Street.LampHead": 0.7, "Street.LightRed": 0.9, "Street.LightAmber": 0.9, "Street.LightGreen": 0.9, "Street.StopBoard": 0.15, "Level.Headlight": 0.6}


def material_list(names=None):
    out = []
    for n, c in MATERIALS:
        if names and not names(n):
            continue
        d = {"name": n, "color": c}
        if n in GLOWING:
            d["floats"] = {"emission": GLOWING[n]}
        out.append(d)
    return out


def write(path, comment, doc):
    with open(path, "w") as f:
        f.write("// " + comment + " Written by tools/make_levels.py; do not edit by hand.\n")
        f.write(json.dumps(doc, separators=(",", ":")).replace("},{", "},\n{"))
        f.write("\n")


def weather_cameras(levels):
    """Points the weather offer's cameras (one per place in the level list)
    at each level's weather zone."""
    path = "content/gameplay/Weather.json"
    with open(path) as f:
        lines = f.read().split("\n")
    head, body = lines[0], "\n".join(lines[1:])
    doc = json.loads(body)
    by_content = {lv.n: lv for lv in levels}
    play_order = [2, 3, 1, 4, 5]

    def visit(o):
        name = o.get("name", "")
        if name.startswith("TriggerCamL") and name[11:].isdigit():
            lv = by_content[play_order[int(name[11:]) - 1]]
            s = lv.ev("WeatherZone").s
            pos, rot = lv.camera(lv.W(s - 26, -12, 12), lv.W(s + 6, 0, 1))
            o["position"], o["rotation"] = pos, rot
        for c in o.get("children", []):
            visit(c)
    for o in doc["objects"]:
        visit(o)
    with open(path, "w") as f:
        f.write(head + "\n" + json.dumps(doc, indent=2) + "\n")


def main():
    levels = []
    for spec in LEVELS:
        table = animals_of(spec)
        spec["objects"] = [(n, b if b is not None else table[n]) for n, b in spec["objects"]]
        lv = Level(spec)
        lv.passenger_paths, lv.extra_points, lv.keep_out, lv.movers = [], [], [], []
        lv.camera_keys, lv.tall_solids = [], []
        doc_root = None
        # Twins of paired barriers live in the same group as their volume.
        twins = [(e, None) for e in lv.events if e.kw.get("pair")]
        doc_root = lv.build()
        for e, _ in twins:
            grp = next(c for c in doc_root["children"] if c["name"] == e.group)
            idx = next(i for i, c in enumerate(grp["children"]) if c["name"] == e.name)
            grp["children"].insert(idx + 1, lv.twin(e))
        lv.doc = doc_root
        lv.check()
        doc = {"objects": [doc_root]}
        if lv.n == 1:  # the colours of every level's figures, animals and places
            doc = {"assets": {"materials": material_list()}, "objects": [doc_root]}
        write("content/levels/%s.json" % lv.name,
              "Level content L%d: its road, places, volumes, stops, passengers, cutscenes and autopilot route." % lv.n, doc)
        levels.append(lv)
        print("%s: road %.0f m, route %d points to the last stop at %.0f m" % (lv.name, lv.road.length, len(lv.route_points), lv.final.s))
    for name, parts in SHARED.items():
        write("content/gameplay/%s.json" % name, "A %s built from primitives." % name.lower(), {"objects": parts})
    # The four drivers the showroom sells, each their own look: seated in the
    # van, standing (larger than life) on the showroom's turntable.
    for i, look in enumerate(DRIVER_LOOKS):
        seated = seated_parts(look) + ([part("Cap", "cylinder", [0.3, 0.07, 0.3], "Figure.ShirtDriver", [0, 1.13, 0])] if i == 0 else [])
        write("content/gameplay/Driver%d.json" % i, "Driver %d, seated." % i, {"objects": seated})
        standing = {"objects": figure_parts(look, 1.35)}
        if i == 0:  # the figures' colours, once for the menu scene
            standing["assets"] = {"materials": material_list(lambda n: n.startswith("Figure."))}
        write("content/menu/Driver%d.json" % i, "Driver %d, standing in the showroom." % i, standing)
    weather_cameras(levels)
    if "--readme" in sys.argv:
        print(readme(levels))


def readme(levels):
    """The levels' volumes in the order met, for content/README.md."""
    out = []
    for n in (2, 3, 1, 4, 5):
        lv = next(x for x in levels if x.n == n)
        out.append("**L%d** (`Levels/%s`, list place %d, van `%s`; road %.0f m, last stop at %.0f m):\n"
                   % (n, lv.name, [2, 3, 1, 4, 5].index(n), lv.spec["van"], lv.road.length, lv.final.s))
        out.append("| # | distance | object (below the level root) | tag | stop: placement point, world position, heading |")
        out.append("|---|---|---|---|---|")
        rows = sorted(((lv.s_of_box(box), key, met) for key, box, met in lv.volumes), key=lambda r: r[0])
        i = 0
        for s, key, met in rows:
            ev = next((e for e in lv.events if e.name == key), None)
            path = ev.path() if ev else (("Traffic/" + key) if key.startswith("Car") else key)
            if ev is None and key not in ("Water",) and not key.startswith("Car"):
                grp = next(e.group for e in lv.events if e.kw.get("pair") == key)
                path = grp + "/" + key
            tag = ev.tag if ev else ("WaterTag" if key == "Water" else (key if not key.startswith("Car") else "(traffic)"))
            stop = ""
            if ev and ev.kind == "stop":
                p, h = lv.placement(ev)
                stop = "`Placements/%s` (%.1f, %.1f, %.1f), %.0f deg" % (ev.kw["point"], p[0], p[1], p[2], h % 360)
            i += 1
            note = "" if met else " (not on the route)"
            out.append("| %d | %.0f m | `%s`%s | \"%s\" | %s |" % (i, s - lv.s_start, path, note, tag, stop))
        out.append("")
    return "\n".join(out)


if __name__ == "__main__":
    main()
