#!/usr/bin/env python3
"""Writes the game's simple geometry as scene include files: the ground and
the scenery's colours (content/gameplay/Scenery.json; each level's road and
places are written with the level by tools/make_levels.py), the windows and wheels of the vans' bodies
(content/gameplay/VanBody0.json to VanBody3.json, one under each body) and the menu's
showroom floor (content/menu/Showroom.json). Everything is built from the
renderer's primitives (box, cylinder, sphere, plane); the output is checked
in, so a build never runs this.

Run from the repository root: tools/make_scenery.py
"""
import json
import math

MATERIALS = [
    ("Scenery.Grass", [0.36, 0.55, 0.27, 1]),
    ("Scenery.Asphalt", [0.26, 0.27, 0.29, 1]),
    # Textured surfaces (tools/make_textures.py paints them): white, as the
    # colour multiplies the texture, or a tint of it.
    ("Scenery.GrassTex", [1, 1, 1, 1], None, "textures/grass.png"),
    ("Scenery.DunesTex", [1, 1, 1, 1], None, "textures/dunes.png"),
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
    ("Scenery.Hub", [0.72, 0.73, 0.76, 1]),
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

# Out in the open: the renderer wets their upward faces in rain and lays
# snow on them in snow (roads, pavements, ground, roofs, crowns of trees).
WEATHERED = {
    "Scenery.Grass", "Scenery.Asphalt", "Scenery.GrassTex", "Scenery.DunesTex", "Scenery.AsphaltTex", "Scenery.PavementTex",
    "Scenery.PavingTex", "Scenery.RoofTiles", "Scenery.RoofFlat", "Scenery.Foliage", "Scenery.FoliageDark",
    "Scenery.FieldCrop", "Scenery.FieldWheat", "Scenery.Stone", "Scenery.LaneMarking", "Scenery.Pavement",
    "Scenery.HouseWhite", "Scenery.HouseRed", "Scenery.HouseBlue", "Scenery.HouseYellow", "Scenery.Roof",
    "Scenery.Leaves",
}
# Copies of weathered materials for the pieces under a roof (a tunnel's
# road and pavements): the same look, marked sheltered, so rain and snow
# stop at the portal.
SHELTERED = {"Scenery.AsphaltTex": "Scenery.AsphaltTexCovered", "Scenery.PavementTex": "Scenery.PavementTexCovered"}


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


# Per body: the windscreen's top and bottom, side windows (from z, to z),
# their heights, the rear window's heights (None: solid doors) and the head
# lamps' height, in the body mesh's unit coordinates (tools/make_meshes.py
# VANS: z along the van, y up, both -0.5 .. 0.5 across the body box).
VAN_GLASS = [
    {"screen": ((0.3, 0.5), (0.48, 0.05)), "sides": [(-0.45, -0.2), (-0.17, 0.08), (0.12, 0.32)], "side_y": (0.08, 0.42),
     "rear": (0.08, 0.4), "lamp_y": -0.28},
    {"screen": ((0.2, 0.55), (0.32, 0.02)), "sides": [(0.1, 0.21)], "side_y": (0.08, 0.45), "rear": None, "lamp_y": -0.3},
    {"screen": ((0.34, 0.5), (0.48, 0.02)), "sides": [(-0.45, -0.2), (-0.17, 0.08), (0.12, 0.3)], "side_y": (0.1, 0.45),
     "rear": (0.2, 0.6), "lamp_y": -0.3},
    {"screen": ((0.12, 0.35), (0.45, -0.05)), "sides": [(-0.44, -0.2), (-0.17, 0.1)], "side_y": (0.02, 0.28),
     "rear": (0.0, 0.26), "lamp_y": -0.3},
]
BODY = (2.1, 1.8, 5.2)


def van_parts(kind):
    """Glass, lamps, mirrors, bumpers and wheels of body `kind` (0 to 3),
    placed around the body's centre (the 2.1 x 1.8 x 5.2 box of its mesh,
    1.15 m above the rig's origin, which rides 0.5 m above the road; its
    front faces +z). The indicator lamps belong to the rig, which blinks
    them, and sit just above the tail lamps."""
    g = VAN_GLASS[kind]
    W, H, L = BODY
    (zt, yt), (zb, yb) = g["screen"]
    top, bottom = (zt * L, yt * H), (zb * L, yb * H)
    dz, dy = top[0] - bottom[0], top[1] - bottom[1]
    length = math.hypot(dz, dy)
    # The glass lies along the windscreen's edge, 2 cm proud of it.
    nz, ny = dy / length, -dz / length
    mid = ((top[0] + bottom[0]) / 2 + nz * 0.02, (top[1] + bottom[1]) / 2 + ny * 0.02)
    tilt = round(math.degrees(math.atan2(dz, dy)), 2)
    parts = [obj("Windscreen", "box", [W - 0.2, length * 0.9, 0.04], "Scenery.Glass", [0, mid[1], mid[0]], [tilt, 0, 0])]
    y0, y1 = g["side_y"][0] * H, g["side_y"][1] * H
    for sx in (-1, 1):
        for z0, z1 in g["sides"]:
            parts.append(obj("SideWindow", "box", [0.03, y1 - y0, (z1 - z0) * L], "Scenery.Glass",
                             [sx * (W / 2 + 0.01), (y0 + y1) / 2, (z0 + z1) / 2 * L]))
        # A mirror on its arm at the foot of the windscreen.
        parts.append(obj("Mirror", "box", [0.08, 0.24, 0.16], "Scenery.Bumper", [sx * (W / 2 + 0.16), bottom[1] + 0.05, bottom[0] - 0.1],
                         children=[obj("Glass", "box", [0.06, 0.18, 0.02], "Scenery.Glass", [0, 0, -0.085]),
                                   obj("Arm", "box", [0.16, 0.04, 0.04], "Scenery.Bumper", [-sx * 0.1, -0.06, 0])]))
    if g["rear"]:
        parts.append(obj("RearWindow", "box", [W - 0.4, (g["rear"][1] - g["rear"][0]) * H, 0.04], "Scenery.Glass",
                         [0, (g["rear"][0] + g["rear"][1]) / 2 * H, -L / 2 - 0.015]))
    lamp_y = g["lamp_y"] * H
    parts += [obj("HeadLamp", "box", [0.36, 0.2, 0.04], "Scenery.HeadLamp", [sx * 0.72, lamp_y, L / 2 + 0.015]) for sx in (-1, 1)]
    parts += [obj("TailLamp", "box", [0.24, 0.34, 0.04], "Scenery.TailLamp", [sx * 0.8, -0.32, -L / 2 - 0.015]) for sx in (-1, 1)]
    parts += [obj("Grille", "box", [0.9, 0.22, 0.03], "Scenery.Bumper", [0, lamp_y, L / 2 + 0.012]),
              obj("FrontBumper", "box", [W + 0.04, 0.22, 0.2], "Scenery.Bumper", [0, -0.8, L / 2 + 0.04]),
              obj("RearBumper", "box", [W + 0.04, 0.22, 0.2], "Scenery.Bumper", [0, -0.8, -L / 2 - 0.04])]
    # The wheels roll with the van and the front pair steers (the engine
    # reads the van's motion and steering: VehicleWheel).
    for sz, end in ((1, "F"), (-1, "R")):
        for sx, side in ((-1, "L"), (1, "R")):
            w = obj("Wheel" + end + side, "cylinder", [0.8, 0.32, 0.8], "Scenery.Tyre", [sx * 1.02, -1.25, sz * 1.7], [0, 0, 90],
                    children=[obj("Hub", "cylinder", [0.42, 0.34, 0.42], "Scenery.Hub", [0, 0, 0]),
                              obj("Spoke", "box", [0.5, 0.35, 0.08], "Scenery.Bumper", [0, 0, 0])])
            w["components"].append({"type": "VehicleWheel", "fields": {"radius": 0.4, "steers": end == "F"}})
            parts.append(w)
    return parts


PAINTS = [("VanPaint2", [0.8, 0.1, 0.1, 1]), ("VanPaint3", [0.1, 0.3, 0.8, 1])]


def van_paint():
    """The van paint of the gameplay scene: variant 1 is each body's own
    paint, the one the showroom sold (Scenery.Van0 to Van3), variants 2 and
    3 the red and the blue an advert buys, on the four bodies of each rig."""
    own = {m[0]: m[1] for m in MATERIALS}
    # Weathered like the roofs: rain wets the paint on top, snow lies on the
    # roof and the bonnet.
    paint = {"_Glossiness": 0.6, "weathered": 1}
    mats = [{"name": "VanPaint1.Van%d" % i, "color": own["Scenery.Van%d" % i], "floats": dict(paint)} for i in range(4)]
    mats += [{"name": n, "color": c, "floats": dict(paint)} for n, c in PAINTS]
    mats.append({"name": "VanTrim", "color": [0.15, 0.15, 0.15, 1]})
    fields = {"Players": ["Vans/Player%d" % r for r in range(1, 5)]}
    for r in range(1, 5):
        fields["player%dMeshes" % r] = ["Vans/Player%d/Bodies/Van%d" % (r, i) for i in range(4)]
        fields["player%dMaterialType1" % r] = [{"materialsForMesh": ["VanPaint1.Van%d" % i, "VanTrim"]} for i in range(4)]
        for v, (name, _) in enumerate(PAINTS):
            fields["player%dMaterialType%d" % (r, v + 2)] = [{"materialsForMesh": [name, "VanTrim"]} for _ in range(4)]
    return {"assets": {"materials": mats},
            "objects": [{"name": "VanPaint", "components": [{"type": "ApplyPlayerMaterial", "fields": fields}]}]}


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
        if m[0] in WEATHERED:
            d.setdefault("floats", {})["weathered"] = 1
        materials.append(d)
        if m[0] in SHELTERED:
            c = json.loads(json.dumps(d))
            c["name"] = SHELTERED[m[0]]
            c.setdefault("floats", {}).pop("weathered", None)
            c["floats"]["sheltered"] = 1
            materials.append(c)
    # The plane is what the wheels stand on; the textured sheet just above it
    # is what is seen (each level lays its own ground over it).
    world = [obj("Ground", "plane", [6000, 1, 6000], "Scenery.Grass", [1000, 0, 1000]),
             obj("GroundSurface", "meshes/ground.obj", [6000, 1, 6000], "Scenery.GrassTex", [1000, 0.008, 1000])]
    write("content/gameplay/Scenery.json", "The ground, and the colours of the scenery.",
          {"assets": {"materials": materials}, "objects": [{"name": "Scenery", "children": world}]})
    for i in range(4):
        for scene in ("gameplay", "menu"):
            write("content/%s/VanBody%d.json" % (scene, i), "Van body %d's glass, lamps, mirrors, bumpers and wheels." % i,
                  {"objects": van_parts(i)})
    write("content/gameplay/VanPaint.json", "The van paint: each body's own, then red and blue.", van_paint())
    show = [
        # Floor and backdrop reach past every menu camera's view, landscape
        # (4:3 to 20:9) and portrait (9:20, from further back), so no edge shows.
        obj("Floor", "plane", [200, 1, 200], "Scenery.ShowroomFloor", [0, 0, 0]),
        obj("Backdrop", "box", [200, 90, 1], "Scenery.Showroom", [0, 45, 18]),
        obj("VanTurntable", "cylinder", [6.6, 0.3, 6.6], "Scenery.Showroom", [6, 0.15, 0]),
        obj("DriverTurntable", "cylinder", [4, 0.3, 4], "Scenery.Showroom", [-6, 0.15, 0]),
    ]
    write("content/menu/Showroom.json", "The showroom's floor, backdrop and turntable.",
          {"assets": {"materials": materials}, "objects": show})


if __name__ == "__main__":
    main()
