#!/usr/bin/env python3
"""Writes the game's simple geometry as scene include files: the ground, a
road with lane markings and roadside houses and trees for each level
(content/gameplay/Scenery.json), the windows and wheels of the vans' bodies
(content/gameplay/VanBody.json, included under every body) and the menu's
showroom floor (content/menu/Showroom.json). Everything is built from the
renderer's primitives (box, cylinder, sphere, plane); the output is checked
in, so a build never runs this.

Run from the repository root: tools/make_scenery.py
"""
import json
import math
import random

# Where each level's van starts, in world coordinates (level root plus its
# StartPoint), and its heading in degrees about y (0 faces +z): the road runs
# straight ahead from there.
LEVEL_STARTS = {
    "L1": (12, -40, 90),
    "L2": (992, 25, 180),
    "L3": (30, 1006, -90),
    "L4": (1005, 940, 45),
    "L5": (1975, -15, 135),
}
ROAD_LENGTH = 700
ROAD_WIDTH = 10

MATERIALS = [
    ("Scenery.Grass", [0.36, 0.55, 0.27, 1]),
    ("Scenery.Asphalt", [0.26, 0.27, 0.29, 1]),
    ("Scenery.LaneMarking", [0.95, 0.95, 0.9, 1]),
    ("Scenery.Pavement", [0.62, 0.6, 0.57, 1]),
    ("Scenery.HouseWhite", [0.88, 0.85, 0.78, 1]),
    ("Scenery.HouseRed", [0.72, 0.33, 0.27, 1]),
    ("Scenery.HouseBlue", [0.45, 0.58, 0.72, 1]),
    ("Scenery.HouseYellow", [0.9, 0.78, 0.45, 1]),
    ("Scenery.Roof", [0.35, 0.2, 0.17, 1]),
    ("Scenery.Trunk", [0.4, 0.27, 0.16, 1]),
    ("Scenery.Leaves", [0.22, 0.45, 0.2, 1]),
    ("Scenery.Glass", [0.15, 0.2, 0.28, 1]),
    ("Scenery.Tyre", [0.08, 0.08, 0.09, 1]),
    ("Scenery.Showroom", [0.3, 0.32, 0.38, 1]),
    ("Scenery.ShowroomFloor", [0.55, 0.56, 0.6, 1]),
    ("Scenery.Van0", [0.97, 0.8, 0.15, 1]),
    ("Scenery.Van1", [0.85, 0.18, 0.15, 1]),
    ("Scenery.Van2", [0.18, 0.4, 0.85, 1]),
    ("Scenery.Van3", [0.2, 0.65, 0.35, 1]),
]


def obj(name, mesh, size, material, position, rotation=None, shadows=False, children=None):
    o = {"name": name, "position": [round(v, 3) for v in position]}
    if rotation:
        o["rotation"] = rotation
    fields = {"mesh": mesh, "size": [round(v, 3) for v in size], "materials": [material]}
    if shadows:
        fields["castShadows"] = True
    o["components"] = [{"type": "MeshRenderer", "fields": fields}]
    if children:
        o["children"] = children
    return o


def level_scenery(level, x0, z0, heading, rng):
    yaw = math.radians(heading)
    fx, fz = math.sin(yaw), math.cos(yaw)   # ahead
    rx, rz = fz, -fx                        # to the right

    def at(ahead, right, y):
        return [x0 + fx * ahead + rx * right, y, z0 + fz * ahead + rz * right]

    rot = [0, heading, 0]
    mid = ROAD_LENGTH / 2 - 60
    parts = [obj("Road", "box", [ROAD_WIDTH, 0.1, ROAD_LENGTH], "Scenery.Asphalt", at(mid, 0, 0.05), rot)]
    for side in (-1, 1):
        parts.append(obj("Scenery.Pavement", "box", [3, 0.2, ROAD_LENGTH], "Scenery.Pavement",
                         at(mid, side * (ROAD_WIDTH / 2 + 1.5), 0.1), rot))
    for i in range(0, ROAD_LENGTH, 25):
        parts.append(obj("Marking", "box", [0.25, 0.02, 5], "Scenery.LaneMarking", at(i - 55, 0, 0.11), rot))
    houses = ["Scenery.HouseWhite", "Scenery.HouseRed", "Scenery.HouseBlue", "Scenery.HouseYellow"]
    d = -40.0
    while d < ROAD_LENGTH - 80:
        side = rng.choice((-1, 1))
        if rng.random() < 0.6:
            w, h, depth = rng.uniform(7, 12), rng.uniform(5, 14), rng.uniform(7, 11)
            off = side * (ROAD_WIDTH / 2 + 5 + w / 2 + rng.uniform(0, 4))
            parts.append(obj("House", "box", [w, h, depth], rng.choice(houses), at(d, off, h / 2), rot, shadows=True,
                             children=[obj("Scenery.Roof", "box", [w + 0.6, 0.6, depth + 0.6], "Scenery.Roof", [0, h / 2 + 0.3, 0])]))
        else:
            off = side * (ROAD_WIDTH / 2 + 4 + rng.uniform(0, 6))
            parts.append(obj("Tree", "cylinder", [0.5, 3, 0.5], "Scenery.Trunk", at(d, off, 1.5), shadows=True,
                             children=[obj("Crown", "sphere", [4, 4, 4], "Scenery.Leaves", [0, 3, 0])]))
        d += rng.uniform(14, 24)
    return {"name": "Scenery" + level, "children": parts}


def van_parts():
    """Windows and wheels, placed around the body's centre (a 2.1 x 1.8 x 5.2
    box 1.15 m above the rig's origin, which rides 0.5 m above the road)."""
    wheels = [obj("Wheel", "cylinder", [0.8, 0.32, 0.8], "Scenery.Tyre", [sx * 1.02, -1.25, sz * 1.7], [0, 0, 90])
              for sx in (-1, 1) for sz in (-1, 1)]
    return [
        obj("Windows", "box", [2.14, 0.62, 3.4], "Scenery.Glass", [0, 0.45, 0.2]),
        obj("Windscreen", "box", [1.9, 0.75, 0.06], "Scenery.Glass", [0, 0.4, 2.6]),
    ] + wheels


def write(path, comment, doc):
    with open(path, "w") as f:
        f.write("// " + comment + " Written by tools/make_scenery.py; do not edit by hand.\n")
        f.write(json.dumps(doc, separators=(",", ":")).replace("},{", "},\n{"))
        f.write("\n")


def main():
    rng = random.Random(20261223)
    materials = [{"name": n, "color": c} for n, c in MATERIALS]
    world = [obj("Ground", "plane", [6000, 1, 6000], "Scenery.Grass", [1000, 0, 1000])]
    world += [level_scenery(level, x, z, heading, rng) for level, (x, z, heading) in LEVEL_STARTS.items()]
    write("content/gameplay/Scenery.json", "The ground and each level's road, houses and trees.",
          {"assets": {"materials": materials}, "objects": [{"name": "Scenery", "children": world}]})
    write("content/gameplay/VanBody.json", "A van body's windows and wheels.", {"objects": van_parts()})
    show = [
        obj("Floor", "plane", [80, 1, 80], "Scenery.ShowroomFloor", [0, 0, 0]),
        obj("Backdrop", "box", [60, 20, 1], "Scenery.Showroom", [0, 10, 18]),
        obj("VanTurntable", "cylinder", [8, 0.3, 8], "Scenery.Showroom", [6, 0.15, 0]),
        obj("DriverTurntable", "cylinder", [4, 0.3, 4], "Scenery.Showroom", [-6, 0.15, 0]),
    ]
    write("content/menu/Showroom.json", "The showroom's floor, backdrop and turntable.",
          {"assets": {"materials": materials}, "objects": show})
    write("content/menu/VanBody.json", "A van body's windows and wheels.", {"objects": van_parts()})


if __name__ == "__main__":
    main()
