#!/usr/bin/env python3
"""Writes the game's simple geometry as scene include files: the ground and
the scenery's colours (content/gameplay/Scenery.json; each level's road and
places are written with the level by tools/make_levels.py), the windows and wheels of the vans' bodies
(content/gameplay/VanBody.json, included under every body) and the menu's
showroom floor (content/menu/Showroom.json). Everything is built from the
renderer's primitives (box, cylinder, sphere, plane); the output is checked
in, so a build never runs this.

Run from the repository root: tools/make_scenery.py
"""
import json

MATERIALS = [
    ("Scenery.Grass", [0.36, 0.55, 0.27, 1]),
    ("Scenery.Asphalt", [0.26, 0.27, 0.29, 1]),
    # Textured surfaces (tools/make_textures.py paints them): white, as the
    # colour multiplies the texture, or a tint of it.
    ("Scenery.GrassTex", [1, 1, 1, 1], None, "textures/grass.png"),
    ("Scenery.AsphaltTex", [1, 1, 1, 1], None, "textures/asphalt.png"),
    ("Scenery.PavementTex", [1, 1, 1, 1], None, "textures/pavement.png"),
    ("Scenery.PavingTex", [0.95, 0.93, 0.9, 1], None, "textures/pavement.png"),
    ("Scenery.FacadeBrick", [1, 1, 1, 1], None, "textures/facade_brick.png"),
    ("Scenery.FacadePlaster", [1, 1, 1, 1], None, "textures/facade_plaster.png"),
    ("Scenery.FacadeYellow", [1, 0.9, 0.62, 1], None, "textures/facade_plaster.png"),
    ("Scenery.FacadeBlue", [0.7, 0.82, 0.95, 1], None, "textures/facade_plaster.png"),
    ("Scenery.FacadeGlass", [1, 1, 1, 1], None, "textures/facade_glass.png"),
    ("Scenery.RoofTiles", [1, 1, 1, 1], None, "textures/roof_tiles.png"),
    ("Scenery.RoofFlat", [1, 1, 1, 1], None, "textures/roof_flat.png"),
    ("Scenery.Bark", [1, 1, 1, 1], None, "textures/bark.png"),
    ("Scenery.Foliage", [1, 1, 1, 1], None, "textures/foliage.png"),
    ("Scenery.FoliageDark", [0.75, 0.85, 0.7, 1], None, "textures/foliage.png"),
    ("Scenery.FieldCrop", [1, 1, 1, 1], None, "textures/field_crop.png"),
    ("Scenery.FieldWheat", [1, 1, 1, 1], None, "textures/field_wheat.png"),
    ("Scenery.WaterTex", [1, 1, 1, 0.92], None, "textures/water.png"),
    ("Scenery.Stone", [1, 1, 1, 1], None, "textures/stone.png"),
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
    ("Scenery.Bumper", [0.16, 0.16, 0.18, 1]),
    ("Scenery.Door", [0.78, 0.8, 0.83, 1]),
    ("Scenery.HeadLamp", [1.0, 0.97, 0.85, 1], 0.6),
    ("Scenery.TailLamp", [0.75, 0.06, 0.05, 1], 0.5),
    ("Scenery.Indicator", [1.0, 0.62, 0.05, 1], 1.0),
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


def van_parts():
    """Windows, lamps, bumpers and wheels, placed around the body's centre (a
    2.1 x 1.8 x 5.2 box 1.15 m above the rig's origin, which rides 0.5 m above
    the road; its front faces +z). The indicator lamps belong to the rig,
    which blinks them, and sit just above the tail lamps."""
    wheels = [obj("Wheel", "cylinder", [0.8, 0.32, 0.8], "Scenery.Tyre", [sx * 1.02, -1.25, sz * 1.7], [0, 0, 90])
              for sx in (-1, 1) for sz in (-1, 1)]
    lamps = [obj("HeadLamp", "box", [0.36, 0.2, 0.04], "Scenery.HeadLamp", [sx * 0.72, -0.35, 2.615]) for sx in (-1, 1)]
    lamps += [obj("TailLamp", "box", [0.24, 0.34, 0.04], "Scenery.TailLamp", [sx * 0.8, -0.32, -2.615]) for sx in (-1, 1)]
    return [
        obj("Windows", "box", [2.14, 0.62, 3.4], "Scenery.Glass", [0, 0.45, 0.2]),
        obj("Windscreen", "box", [1.9, 0.75, 0.06], "Scenery.Glass", [0, 0.4, 2.6]),
        obj("RearWindow", "box", [1.7, 0.55, 0.04], "Scenery.Glass", [0, 0.42, -2.615]),
        obj("FrontBumper", "box", [2.14, 0.22, 0.2], "Scenery.Bumper", [0, -0.8, 2.64]),
        obj("RearBumper", "box", [2.14, 0.22, 0.2], "Scenery.Bumper", [0, -0.8, -2.64]),
    ] + lamps + wheels


def write(path, comment, doc):
    with open(path, "w") as f:
        f.write("// " + comment + " Written by tools/make_scenery.py; do not edit by hand.\n")
        f.write(json.dumps(doc, separators=(",", ":")).replace("},{", "},\n{"))
        f.write("\n")


def main():
    # A third value makes a lamp: that much of its colour glows unlit; a
    # fourth is the texture.
    materials = []
    for m in MATERIALS:
        d = {"name": m[0], "color": m[1]}
        if len(m) > 3 and m[3]:
            d["texture"] = m[3]
        if len(m) > 2 and m[2] is not None:
            d["floats"] = {"emission": m[2]}
        materials.append(d)
    # The plane is what the wheels stand on; the textured sheet just above it
    # is what is seen (each level lays its own ground over it).
    world = [obj("Ground", "plane", [6000, 1, 6000], "Scenery.Grass", [1000, 0, 1000]),
             obj("GroundSurface", "meshes/ground.obj", [6000, 1, 6000], "Scenery.GrassTex", [1000, 0.008, 1000])]
    write("content/gameplay/Scenery.json", "The ground, and the colours of the scenery.",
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
