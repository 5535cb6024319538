# Building blocks of the episode's levels on the city of Quellwick. Each level file
# (levelNN.py) defines build() returning its Level object; tools/gameplay_content.py
# collects them into content/scenes/Gameplay.json.
#
# Positions are world coordinates on the district built from content/city/Quellwick.json:
# intersections every 96 m along x (0, 96, 192, 288) and every 84 m along z (0, 84, 168),
# the avenue along z = 84 (two lanes each way), the docks north of z = 168. The anchors and
# parking bays below are where the city builder puts them (the City tests check that every
# anchor stands on walkable ground); change them together with the city's description.

ANCHORS = {
    "Spawn.Plaza": (144.0, 0.0, 107.8),
    "Roof.Tower1": (144.0, 12.15, 153.02),
    "Roof.Tower2": (268.7, 9.15, 63.53),
    "Roof.Tower3": (19.3, 15.15, 14.98),
    "Docks.Point": (144.0, 0.0, 189.3),
    "Docks.Crane": (95.28, 0.0, 188.0),
    "Alley.East": (240.0, 0.0, 127.75),
    "Alley.West": (48.0, 0.0, 40.25),
    "Parking.Entrance": (48.0, 0.0, 157.01),
    "Park.Centre": (144.0, 0.0, 40.25),
    "Park.North": (144.0, 0.0, 66.85),
    "Street.Avenue": (48.0, 0.0, 92.75),
    "Street.Docks": (240.0, 0.0, 173.25),
    "Crossroads.Centre": (96.0, 0.0, 84.0),
}

# The parking lot's bays in the city builder's numbering: (x, z, yaw of a parked car).
BAYS = [
    (52.9, 146.95, 180), (41.4, 146.95, 180), (55.7, 146.95, 180), (38.6, 146.95, 180),
    (58.5, 146.95, 180), (35.8, 146.95, 180), (52.9, 141.45, 0), (61.3, 146.95, 180),
    (41.4, 141.45, 0), (55.7, 141.45, 0), (33.0, 146.95, 180), (38.6, 141.45, 0),
]

GROUND = 0.05  # a character is placed this far above the ground and settles
CAR_LIFT = 0.1  # likewise a car


def at(anchor, dx=0.0, dz=0.0, dy=0.0):
    x, y, z = ANCHORS[anchor]
    return [round(x + dx, 2), round(y + dy, 2), round(z + dz, 2)]


def point(name, oid, pos, yaw=None):
    o = {"id": oid, "name": name, "transform": {"position": list(pos)}}
    if yaw is not None:
        o["transform"]["rotation"] = [0, yaw, 0]
    return o


def start(n, pos, yaw=0):
    """The level's spawn and respawn pose; `yaw` 0 faces +z (north)."""
    return point("Start", f"start{n}", [pos[0], pos[1] + GROUND, pos[2]], yaw)


def money(name, pos):
    """50 to spend, saved at once."""
    return {"instance": "Pickups/Money", "name": name, "transform": {"position": list(pos)}}


def briefcase(name, pos, oid=None):
    o = {"instance": "Pickups/Briefcase", "name": name, "transform": {"position": list(pos)}}
    if oid:
        o["id"] = oid
    return o


def car(name, template, pos, yaw, oid=None):
    """A car standing ready to be taken (a game car template: Cars/BlueSedan, Cars/SUV,
    Cars/YellowHatchback, Cars/GreyHatchback)."""
    o = {"instance": template, "name": name,
         "transform": {"position": [pos[0], pos[1] + CAR_LIFT, pos[2]], "rotation": [0, yaw, 0]}}
    if oid:
        o["id"] = oid
    return o


def bike(name, pos, yaw, oid=None):
    o = {"instance": "Cars/Motorbike", "name": name,
         "transform": {"position": [pos[0], pos[1] + CAR_LIFT, pos[2]], "rotation": [0, yaw, 0]}}
    if oid:
        o["id"] = oid
    return o


def enemy(name, oid, kind, pos, yaw, alert=None, hunt=False):
    """An armed enemy: kind "rifle", "pistol" or "melee". `alert`: the ids of the comrades
    it alerts when it learns of the player; `hunt`: it comes for the player one second after
    the level starts."""
    template = {"rifle": "Characters/Enemies/EnemyRifle", "pistol": "Characters/Enemies/EnemyPistol",
                "melee": "Characters/Enemies/EnemyMelee"}[kind]
    o = {"id": oid, "instance": template, "name": name,
         "transform": {"position": [pos[0], pos[1] + GROUND, pos[2]], "rotation": [0, yaw, 0]}}
    comps = []
    if alert:
        comps.append({"type": "Alert", "alertAlly": list(alert)})
    if hunt:
        comps.append({"type": "AssignTarget", "gameManager": "gm"})
    if comps:
        o["components"] = comps
    return o


def detection(name, enemy_id, pos):
    """A volume that makes its enemy engage when the player walks in, once."""
    return {"instance": "Characters/Enemies/DetectionVolume", "name": name,
            "transform": {"position": list(pos)},
            "components": [{"type": "DetectEnemy", "enemy": enemy_id}]}


def pedestrian(name, oid, kind, pos, yaw):
    """A passer-by placed by the level: kind "attacker" (turns on the player when hit) or
    "innocent" (runs away)."""
    template = {"attacker": "Characters/Pedestrians/Attacker", "innocent": "Characters/Pedestrians/Innocent"}[kind]
    return {"id": oid, "instance": template, "name": name,
            "transform": {"position": [pos[0], pos[1] + GROUND, pos[2]], "rotation": [0, yaw, 0]}}


def car_point(name, oid, pos, yaw=0, size=(6, 3, 8)):
    """A delivery point: a car (or the bike) standing inside for 3 s is delivered."""
    return {"id": oid, "name": name, "tag": "CarPoint",
            "transform": {"position": list(pos), "rotation": [0, yaw, 0]},
            "components": [{"type": "BoxShape", "isTrigger": True, "size": list(size), "center": [0, size[1] / 2, 0]}],
            "children": [
                # The pad lies over the slightly larger white frame, which shows as its border.
                {"name": "Pad", "transform": {"position": [0, 0.05, 0]},
                 "components": [{"type": "MeshDrawer", "mesh": "box", "size": [size[0], 0.02, size[2]], "color": "#2fd3c4",
                                 "emissive": [0.05, 0.3, 0.28, 1], "castShadows": False}]},
                {"name": "Frame", "transform": {"position": [0, 0.035, 0]},
                 "components": [{"type": "MeshDrawer", "mesh": "box", "size": [size[0] + 0.4, 0.02, size[2] + 0.4], "color": "#f4f4f4",
                                 "castShadows": False}]},
            ]}


def finish_line(name, pos, yaw=0, width=12, oid=None):
    o = {"name": name, "tag": "FinishLine", "transform": {"position": list(pos), "rotation": [0, yaw, 0]},
         "components": [{"type": "BoxShape", "isTrigger": True, "size": [width, 4, 1.5], "center": [0, 2, 0]}],
         "children": [
             {"name": "Stripe", "transform": {"position": [0, 0.03, 0]},
              "components": [{"type": "MeshDrawer", "mesh": "box", "size": [width, 0.04, 1.2], "color": "#f4f4f4", "castShadows": False}]},
             {"name": "PostL", "transform": {"position": [-width / 2, 1.6, 0]},
              "components": [{"type": "MeshDrawer", "mesh": "cylinder", "size": [0.2, 3.2, 0.2], "color": "#e04040"}]},
             {"name": "PostR", "transform": {"position": [width / 2, 1.6, 0]},
              "components": [{"type": "MeshDrawer", "mesh": "cylinder", "size": [0.2, 3.2, 0.2], "color": "#e04040"}]},
             {"name": "Banner", "transform": {"position": [0, 3.1, 0]},
              "components": [{"type": "MeshDrawer", "mesh": "box", "size": [width, 0.5, 0.1], "color": "#ffd23f",
                              "emissive": [0.3, 0.25, 0.02, 1]}]},
         ]}
    if oid:
        o["id"] = oid
    return o


def level(n, description, targets, children, destination=None, objects=None, car_arrows=False,
          bike_arrows=False, traffic=True, pedestrians=True, extra_components=None):
    """The Level record of level `n` with its objects as children (they exist only while
    the level is played). `description` is both the mission statement and the hint."""
    c = {"type": "Level", "description": description, "targets": list(targets), "startPosition": f"start{n}",
         "objects": objects or [], "destination": destination, "enableCarArrows": car_arrows,
         "enableBikeArrows": bike_arrows, "canUseTraffic": traffic, "canUsePedestrians": pedestrians}
    return {"id": f"level{n}", "name": f"Level{n}", "active": False,
            "components": [c] + (extra_components or []), "children": children}
