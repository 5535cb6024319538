#!/usr/bin/env python3
"""Writes the vehicle and walker templates of the car, bike and traffic packages:

  content/resources/Vehicles/{BlueSedan,YellowHatchback,SUV,GreyHatchback,PoliceCar}.json
  content/resources/Vehicles/Motorbike.json
  content/resources/Traffic/Walker{1..4}.json

Low-poly models from the engine's shapes, with the physics and the traffic and player
components wired up. Run from anywhere: python3 packages/vehicle/tools/make_templates.py [CONTENT_DIR]
"""
import json
import os

import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
# The content folder to write into (its resources/): the project's own unless one is given.
OUT = os.path.join(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "content"), "resources")
SIGNATURE = " Written by packages/vehicle/tools/make_templates.py: change that script and run it again rather than this file."

# Suspension at rest: 35 N/m per kg of spring on four wheels sinks by about 0.07 m.
REST_SAG = 0.07
SUSPENSION = 0.25


def r3(v):
    return [round(x, 4) for x in v]


def part(name, shape, pos, size, color, rot=None, rounding=None, emissive=None, shadows=True, children=None, id=None):
    mr = {"type": "MeshDrawer", "mesh": shape, "size": r3(size), "color": color}
    if rounding is not None:
        mr["rounding"] = rounding
    if emissive is not None:
        mr["emissive"] = emissive
    if not shadows:
        mr["castShadows"] = False
    o = {"name": name, "transform": {"position": r3(pos)}, "components": [mr]}
    if rot is not None:
        o["transform"]["rotation"] = r3(rot)
    if children:
        o["children"] = children
    if id:
        o["id"] = id
    return o


def group(name, pos, children, id=None, rot=None, active=None):
    o = {"name": name, "transform": {"position": r3(pos)}, "children": children}
    if rot is not None:
        o["transform"]["rotation"] = r3(rot)
    if id:
        o["id"] = id
    if active is not None:
        o["active"] = active
    return o


def wheel_model(model_id, radius, width, rim_color, left):
    """A tyre with a rim and a spoke bar so the spin shows; axis along x."""
    out = -1 if left else 1
    tyre = part("Tyre", "cylinder", [0, 0, 0], [radius * 2, width, radius * 2], "#1c1c1e", rot=[0, 0, 90])
    rim = part("Rim", "cylinder", [out * width * 0.3, 0, 0], [radius * 1.22, width * 0.5, radius * 1.22], rim_color, rot=[0, 0, 90])
    hub = part("Hub", "cylinder", [out * width * 0.57, 0, 0], [radius * 0.4, 0.03, radius * 0.4], "#d9d9dc", rot=[0, 0, 90])
    spoke = part("Spoke", "box", [out * width * 0.56, 0, 0], [0.03, radius * 1.12, radius * 0.16], "#6e6e74")
    spoke2 = part("Spoke2", "box", [out * width * 0.56, 0, 0], [0.03, radius * 0.16, radius * 1.12], "#6e6e74")
    return {"id": model_id, "name": "WheelModel", "children": [tyre, rim, hub, spoke, spoke2]}


def car(car_def):
    """car_def: dimensions, colours and tuning of one car."""
    L, W = car_def["length"], car_def["width"]
    r = car_def["wheelRadius"]
    track = W / 2 - car_def.get("wheelInset", 0.17)
    axle = car_def["wheelBase"] / 2
    conn_y = car_def.get("connectionY", 0.05)
    ground = conn_y - (SUSPENSION - REST_SAG) - r  # local y of the ground under the car at rest

    def up(h):  # a height above the ground in the car's local space
        return ground + h

    clearance = car_def["clearance"]
    body_h = car_def["bodyHeight"]
    cabin_h = car_def["cabinHeight"]
    roof = clearance + body_h + cabin_h
    paint = car_def["paint"]
    dark = "#20242a"
    glass = "#28323e"
    cab_len = car_def["cabinLength"]
    cab_z = car_def.get("cabinOffset", -0.15)
    children = []

    body_parts = [
        part("Lower", "roundedBox", [0, up(clearance + body_h / 2), 0], [W, body_h, L], paint, rounding=0.14),
        part("Cabin", "roundedBox", [0, up(clearance + body_h + cabin_h / 2 - 0.02), cab_z],
             [W * 0.86, cabin_h + 0.04, cab_len], paint, rounding=0.16),
        part("Windscreen", "box", [0, up(clearance + body_h + cabin_h * 0.48), cab_z + cab_len / 2 - 0.02],
             [W * 0.8, cabin_h * 0.78, 0.06], glass, rot=[-car_def.get("screenRake", 28), 0, 0]),
        part("RearWindow", "box", [0, up(clearance + body_h + cabin_h * 0.48), cab_z - cab_len / 2 + 0.02],
             [W * 0.78, cabin_h * 0.72, 0.06], glass, rot=[car_def.get("rearRake", 24), 0, 0]),
        part("SideWindowL", "box", [-W * 0.43 - 0.005, up(clearance + body_h + cabin_h * 0.5), cab_z],
             [0.04, cabin_h * 0.66, cab_len * 0.84], glass),
        part("SideWindowR", "box", [W * 0.43 + 0.005, up(clearance + body_h + cabin_h * 0.5), cab_z],
             [0.04, cabin_h * 0.66, cab_len * 0.84], glass),
        part("Pillar", "box", [0, up(clearance + body_h + cabin_h * 0.5), cab_z], [W * 0.87, cabin_h * 0.66, 0.1], paint),
        part("BumperFront", "roundedBox", [0, up(clearance + 0.12), L / 2 - 0.02], [W * 0.98, 0.24, 0.16], dark, rounding=0.06),
        part("BumperRear", "roundedBox", [0, up(clearance + 0.12), -L / 2 + 0.02], [W * 0.98, 0.24, 0.16], dark, rounding=0.06),
        part("Grille", "box", [0, up(clearance + body_h * 0.45), L / 2 + 0.005], [W * 0.42, body_h * 0.3, 0.04], "#15171a"),
        part("SkirtL", "box", [-W / 2 + 0.02, up(clearance + 0.05), 0], [0.06, 0.1, L * 0.62], dark),
        part("SkirtR", "box", [W / 2 - 0.02, up(clearance + 0.05), 0], [0.06, 0.1, L * 0.62], dark),
        part("MirrorL", "box", [-W / 2 - 0.06, up(clearance + body_h + 0.08), cab_z + cab_len / 2 - 0.25], [0.14, 0.1, 0.16], paint),
        part("MirrorR", "box", [W / 2 + 0.06, up(clearance + body_h + 0.08), cab_z + cab_len / 2 - 0.25], [0.14, 0.1, 0.16], paint),
    ]
    for side in (-1, 1):
        body_parts.append(part("Headlight", "roundedBox", [side * W * 0.34, up(clearance + body_h * 0.62), L / 2 - 0.01],
                               [W * 0.2, body_h * 0.22, 0.06], "#f2f0dc", rounding=0.03, emissive=[0.5, 0.48, 0.38, 1], shadows=False))
    for extra in car_def.get("extras", []):
        body_parts.append(extra(W, L, up, clearance, body_h, cabin_h, cab_z, cab_len))
    children.append(group("Body", [0, 0, 0], body_parts))

    brake = group("BrakeLights", [0, 0, 0], [
        part("Tail", "roundedBox", [side * W * 0.36, up(clearance + body_h * 0.66), -L / 2 - 0.005],
             [W * 0.2, body_h * 0.2, 0.06], "#7a1010", rounding=0.03, shadows=False) for side in (-1, 1)], id="brake")
    reverse = group("ReverseLights", [0, 0, 0], [
        part("Reverse", "box", [side * W * 0.2, up(clearance + body_h * 0.4), -L / 2 - 0.01],
             [W * 0.08, body_h * 0.1, 0.05], "#d8d8d8", shadows=False) for side in (-1, 1)], id="reverse")
    children += [brake, reverse]

    wheels = [("FL", -1, 1), ("FR", 1, 1), ("RL", -1, -1), ("RR", 1, -1)]
    for name, sx, sz in wheels:
        wid = "w" + name.lower()
        mid = wid + "_model"
        children.append({
            "id": wid, "name": "Wheel" + name,
            "transform": {"position": r3([sx * track, conn_y, sz * axle])},
            "components": [
                {"type": "SuspensionWheel", "radius": r, "suspensionDistance": SUSPENSION, "wheelModel": mid,
                 "grip": car_def.get("grip", 1.4)},
                {"type": "TrafficWheel"}],
            "children": [wheel_model(mid, r, car_def.get("tyreWidth", 0.24), car_def.get("rim", "#b9bcc2"), sx < 0)],
        })

    box_h = roof - clearance
    components = [
        {"type": "Body", "mass": car_def["mass"], "angularDrag": 0.1},
        {"type": "BoxShape", "size": r3([W, box_h, L]), "center": r3([0, up(clearance + box_h / 2), 0])},
        {"type": "TrafficCar", "engineTorque": car_def.get("trafficTorque", 1500), "maxAcceleration": car_def.get("trafficAccel", 3.0)},
        {"type": "TrafficNavigation"},
        {"type": "TrafficAI", "halfLength": round(L / 2, 3), "halfWidth": round(W / 2 + 0.05, 3),
         "wheelBase": car_def["wheelBase"], "hornSound": "clips/horn.wav"},
        {"type": "AntiRollBar", "wheelLeft": "wfl", "wheelRight": "wfr", "antiRoll": 20000},
        {"type": "AntiRollBar", "wheelLeft": "wrl", "wheelRight": "wrr", "antiRoll": 16000},
        dict({"type": "VehicleController", "enabled": False}, **car_def.get("controller", {})),
        {"type": "VehicleAudio", "enabled": False, "engineClip": "clips/engine-car.wav", "crashSound": "clips/crash.wav"},
        {"type": "TyreEffects", "enabled": False, "screechSound": "clips/tyre-screech.wav"},
        {"type": "VehicleLights", "brakeLights": "brake", "reverseLights": "reverse"},
    ]
    return {
        "comment": car_def["comment"],
        "object": {"id": "car", "name": car_def["name"], "tag": car_def.get("tag", "TrafficCar"), "components": components,
                   "children": children},
    }


def light_bar(W, L, up, clearance, body_h, cabin_h, cab_z, cab_len):
    y = up(clearance + body_h + cabin_h + 0.07)
    return group("LightBar", [0, 0, 0], [
        part("Base", "box", [0, y, cab_z], [W * 0.7, 0.08, 0.26], "#1a1a1a"),
        part("Red", "roundedBox", [-W * 0.18, y + 0.07, cab_z], [W * 0.3, 0.1, 0.22], "#c01010", rounding=0.03,
             emissive=[0.9, 0.05, 0.05, 1], shadows=False),
        part("Blue", "roundedBox", [W * 0.18, y + 0.07, cab_z], [W * 0.3, 0.1, 0.22], "#1030d0", rounding=0.03,
             emissive=[0.1, 0.2, 1.0, 1], shadows=False),
    ], id="lightbar")


def police_doors(W, L, up, clearance, body_h, cabin_h, cab_z, cab_len):
    return group("Livery", [0, 0, 0], [
        part("DoorL", "box", [-W / 2 - 0.008, up(clearance + body_h * 0.5), -0.1], [0.02, body_h * 0.62, L * 0.42], "#f4f4f4", shadows=False),
        part("DoorR", "box", [W / 2 + 0.008, up(clearance + body_h * 0.5), -0.1], [0.02, body_h * 0.62, L * 0.42], "#f4f4f4", shadows=False),
        part("StripeL", "box", [-W / 2 - 0.012, up(clearance + body_h * 0.5), -0.1], [0.02, 0.08, L * 0.42], "#1040b0", shadows=False),
        part("StripeR", "box", [W / 2 + 0.012, up(clearance + body_h * 0.5), -0.1], [0.02, 0.08, L * 0.42], "#1040b0", shadows=False),
    ])


def roof_rails(W, L, up, clearance, body_h, cabin_h, cab_z, cab_len):
    y = up(clearance + body_h + cabin_h + 0.04)
    return group("RoofRails", [0, 0, 0], [
        part("RailL", "box", [-W * 0.34, y, cab_z], [0.06, 0.06, cab_len * 0.86], "#2a2a2a"),
        part("RailR", "box", [W * 0.34, y, cab_z], [0.06, 0.06, cab_len * 0.86], "#2a2a2a"),
    ])


def spoiler(W, L, up, clearance, body_h, cabin_h, cab_z, cab_len):
    y = up(clearance + body_h + cabin_h - 0.02)
    return part("Spoiler", "box", [0, y, cab_z - cab_len / 2 - 0.06], [W * 0.78, 0.05, 0.22], "#1e1e1e")


CARS = [
    dict(name="BlueSedan", comment="Blue four-door sedan: traffic car the player can take.", length=4.5, width=1.8,
         wheelBase=2.7, wheelRadius=0.34, clearance=0.28, bodyHeight=0.62, cabinHeight=0.52, cabinLength=2.35,
         cabinOffset=-0.15, paint="#2452b8", mass=1250),
    dict(name="YellowHatchback", comment="Yellow hatchback: short and nimble.", length=3.95, width=1.74,
         wheelBase=2.5, wheelRadius=0.32, clearance=0.27, bodyHeight=0.6, cabinHeight=0.56, cabinLength=2.2,
         cabinOffset=-0.3, rearRake=12, paint="#efc21a", mass=1050, extras=[spoiler],
         controller={"maxEngineTorque": 190, "topSpeed": 44}),
    dict(name="SUV", comment="Black SUV: tall, heavy, big wheels.", length=4.75, width=1.95, wheelBase=2.85,
         wheelRadius=0.4, connectionY=0.12, clearance=0.42, bodyHeight=0.74, cabinHeight=0.66, cabinLength=2.9,
         cabinOffset=-0.35, rearRake=8, screenRake=22, paint="#23262b", rim="#8c9096", mass=1850, tyreWidth=0.28,
         extras=[roof_rails], controller={"maxEngineTorque": 340, "topSpeed": 46, "antiRoll": 36000},
         trafficTorque=2200),
    dict(name="GreyHatchback", comment="Grey hatchback.", length=3.95, width=1.74, wheelBase=2.5, wheelRadius=0.32,
         clearance=0.27, bodyHeight=0.6, cabinHeight=0.56, cabinLength=2.2, cabinOffset=-0.3, rearRake=12,
         paint="#8c9199", mass=1050, controller={"maxEngineTorque": 190, "topSpeed": 44}),
    dict(name="PoliceCar", comment="Police sedan: black and white livery, light bar.", tag="PoliceCar", length=4.7,
         width=1.85, wheelBase=2.8, wheelRadius=0.35, clearance=0.28, bodyHeight=0.62, cabinHeight=0.52,
         cabinLength=2.4, cabinOffset=-0.15, paint="#16181c", mass=1400, extras=[police_doors, light_bar],
         controller={"maxEngineTorque": 320, "topSpeed": 58}, trafficTorque=1900),
]


def motorbike():
    r = 0.33
    conn_y = 0.12
    ground = conn_y - (SUSPENSION - REST_SAG) - r

    def up(h):
        return ground + h

    red, black, chrome = "#c62828", "#1b1b1d", "#c9ccd2"
    frame = [
        part("Tank", "roundedBox", [0, up(0.86), 0.25], [0.34, 0.24, 0.62], red, rounding=0.1),
        part("Seat", "roundedBox", [0, up(0.82), -0.35], [0.3, 0.12, 0.7], black, rounding=0.05),
        part("Engine", "roundedBox", [0, up(0.5), 0.05], [0.3, 0.34, 0.55], "#3a3d42", rounding=0.06),
        part("Exhaust", "cylinder", [0.2, up(0.36), -0.45], [0.1, 0.9, 0.1], chrome, rot=[90, 0, 0]),
        part("Fork", "box", [0, up(0.72), 0.78], [0.14, 0.75, 0.08], chrome, rot=[-22, 0, 0]),
        part("Handlebar", "cylinder", [0, up(1.08), 0.62], [0.05, 0.7, 0.05], black, rot=[0, 0, 90]),
        part("Headlight", "sphere", [0, up(0.98), 0.78], [0.2, 0.2, 0.12], "#f4f0d8", emissive=[0.5, 0.48, 0.35, 1], shadows=False),
        part("Fender", "box", [0, up(0.72), -0.78], [0.22, 0.05, 0.42], red, rot=[20, 0, 0]),
        part("Tail", "box", [0, up(0.8), -0.86], [0.16, 0.06, 0.04], "#8a0c0c", emissive=[0.5, 0.02, 0.02, 1], shadows=False),
    ]
    skin, jacket, jeans, helmet = "#e0b594", "#2d3e5c", "#3a4250", "#e9e9ea"
    rider = [
        part("Torso", "roundedBox", [0, up(1.25), -0.2], [0.42, 0.58, 0.26], jacket, rounding=0.1, rot=[18, 0, 0]),
        part("Helmet", "sphere", [0, up(1.68), -0.06], [0.3, 0.3, 0.32], helmet),
        part("Visor", "box", [0, up(1.68), 0.09], [0.22, 0.1, 0.04], "#222a36"),
        part("ThighL", "box", [-0.16, up(0.95), -0.1], [0.14, 0.14, 0.48], jeans, rot=[10, 0, 0]),
        part("ThighR", "box", [0.16, up(0.95), -0.1], [0.14, 0.14, 0.48], jeans, rot=[10, 0, 0]),
        part("ShinL", "box", [-0.2, up(0.62), 0.1], [0.12, 0.5, 0.12], jeans, rot=[-25, 0, 0]),
        part("ShinR", "box", [0.2, up(0.62), 0.1], [0.12, 0.5, 0.12], jeans, rot=[-25, 0, 0]),
        part("ArmL", "box", [-0.24, up(1.22), 0.2], [0.1, 0.1, 0.5], jacket, rot=[25, 0, 0]),
        part("ArmR", "box", [0.24, up(1.22), 0.2], [0.1, 0.1, 0.5], jacket, rot=[25, 0, 0]),
        part("HandL", "sphere", [-0.3, up(1.1), 0.52], [0.09, 0.09, 0.09], skin),
        part("HandR", "sphere", [0.3, up(1.1), 0.52], [0.09, 0.09, 0.09], skin),
    ]
    children = [
        group("Model", [0, 0, 0], frame + [group("Rider", [0, 0, 0], rider, id="rider", active=False)], id="lean"),
    ]
    for name, z, steers in (("Front", 0.72, True), ("Rear", -0.68, False)):
        wid = "w" + name.lower()
        mid = wid + "_model"
        children.append({
            "id": wid, "name": "Wheel" + name, "transform": {"position": [0, conn_y, z]},
            "components": [{"type": "SuspensionWheel", "radius": r, "suspensionDistance": SUSPENSION, "wheelModel": mid,
                            "suspensionSpring": 35, "grip": 1.5}],
            "children": [wheel_model(mid, r, 0.14, chrome, False)],
        })
    children.append({
        "id": "trigger", "name": "PlayerTrigger", "transform": {"position": r3([0, up(1.0), 0])},
        "components": [{"type": "BoxShape", "isTrigger": True, "size": [2.6, 2.0, 3.2]}],
    })
    return {
        "comment": "Motorbike: ridden by the player; the rider model shows while ridden, the trigger is the mounting zone.",
        "object": {
            "id": "bike", "name": "Motorbike", "tag": "Bike",
            "components": [
                {"type": "Body", "mass": 230, "angularDrag": 0.5, "locks": ["rotateX", "rotateZ"]},
                {"type": "BoxShape", "size": [0.5, 0.75, 1.9], "center": r3([0, up(0.7), 0])},
                {"type": "BikeController", "enabled": False, "riddenModel": "rider", "playerTrigger": "trigger",
                 "bodyModel": "lean", "frontWheel": "wfront", "rearWheel": "wrear"},
                {"type": "VehicleAudio", "enabled": False, "minPitch": 0.8, "maxPitch": 2.6,
                 "engineClip": "clips/engine-bike.wav", "crashSound": "clips/crash.wav"},
            ],
            "children": children,
        },
    }


def walker(index, shirt, pants, skin, hair):
    legs = [
        part("Leg", "box", [0, -0.42, 0], [0.15, 0.84, 0.17], pants, children=[
            part("Shoe", "box", [0, -0.44, 0.05], [0.16, 0.1, 0.28], "#2a2420")]),
    ]
    arms = [part("Arm", "box", [0, -0.3, 0], [0.11, 0.62, 0.12], shirt, children=[
        part("Hand", "sphere", [0, -0.35, 0], [0.1, 0.1, 0.1], skin)])]
    children = [
        group("LegL", [-0.1, 0.9, 0], legs, id="legl"),
        group("LegR", [0.1, 0.9, 0], [json.loads(json.dumps(l)) for l in legs], id="legr"),
        part("Hips", "box", [0, 0.95, 0], [0.36, 0.2, 0.22], pants),
        part("Torso", "roundedBox", [0, 1.28, 0], [0.42, 0.56, 0.25], shirt, rounding=0.08),
        group("ArmL", [-0.27, 1.5, 0], arms, id="arml"),
        group("ArmR", [0.27, 1.5, 0], [json.loads(json.dumps(a)) for a in arms], id="armr"),
        part("Neck", "cylinder", [0, 1.6, 0], [0.1, 0.08, 0.1], skin),
        part("Head", "sphere", [0, 1.74, 0], [0.23, 0.26, 0.24], skin),
        part("Hair", "sphere", [0, 1.8, -0.02], [0.25, 0.18, 0.25], hair),
    ]
    return {
        "comment": "A passer-by of the traffic package: walks the sidewalks.",
        "object": {
            "id": "walker", "name": "Walker%d" % index, "tag": "Civilian",
            "components": [
                {"type": "Body", "mass": 70, "locks": ["rotateX", "rotateY", "rotateZ"], "isKinematic": True},
                {"type": "CapsuleShape", "radius": 0.3, "height": 1.8, "center": [0, 0.9, 0]},
                {"type": "PedestrianAI"},
                {"type": "WalkCycle", "leftLeg": "legl", "rightLeg": "legr", "leftArm": "arml", "rightArm": "armr"},
            ],
            "children": children,
        },
    }


WALKERS = [
    ("#c7783a", "#4a5a6a", "#e0b594", "#6b4a2b"),
    ("#3f7f5a", "#2e3440", "#a77b58", "#1e1a18"),
    ("#b23a48", "#586070", "#f1c9a5", "#d9b35b"),
    ("#e6e1d6", "#34506e", "#7a5238", "#2a211c"),
]


def write(path, data):
    data["comment"] = data.get("comment", "") + SIGNATURE
    full = os.path.join(OUT, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


def main():
    for car_def in CARS:
        write("Vehicles/%s.json" % car_def["name"], car(car_def))
    write("Vehicles/Motorbike.json", motorbike())
    for i, (shirt, pants, skin, hair) in enumerate(WALKERS, 1):
        write("Traffic/Walker%d.json" % i, walker(i, shirt, pants, skin, hair))


if __name__ == "__main__":
    main()
