#!/usr/bin/env python3
# Writes the gameplay content: the HUD layout, the player/marker/arrow templates, the
# gameplay scene with the episode's ten levels on the city
# (each level in tools/levels/levelNN.py), and the small test district with its test levels
# that the gameplay end-to-end tests play (tests/fixtures/gameplay/Gameplay.json). The
# written files are committed; change this script or a level file and run it again rather
# than editing them by hand:
#   python3 tools/gameplay_content.py content [FIXTURE_SCENE]
import copy, importlib, json, sys, os

root = sys.argv[1]
here = os.path.dirname(os.path.abspath(__file__))
fixture_scene = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "..", "tests", "fixtures", "gameplay", "Gameplay.json")
SIGNATURE = " Written by tools/gameplay_content.py: change that script (or tools/levels/) and run it again rather than this file."

def signed(doc):
    doc["comment"] += SIGNATURE
    return doc
sys.path.insert(0, here)
from levels import common
os.makedirs(f"{root}/resources/Gameplay", exist_ok=True)

def rect(anchor, pos, size, pivot=None, amax=None):
    r = {"type": "UiRect", "anchors": list(anchor) + list(amax or anchor), "offset": pos, "size": size}
    if pivot: r["pivot"] = pivot
    return r

def stretch(inset=(0, 0)):
    return {"type": "UiRect", "anchors": [0, 0, 1, 1], "offset": [0, 0], "size": list(inset)}

def text(t, size, color="#ffffff", align="MiddleCenter", bold=True, outline=True, **kw):
    c = {"type": "Text", "text": t, "fontSize": size, "bold": bold, "color": color, "alignment": align}
    if outline:
        c["outlineColor"] = "#141a33"
        c["outlineWidth"] = 4
    c.update(kw)
    return c

def label(t, size, color="#ffffff", **kw):
    return {"name": "Label", "components": [stretch((-16, -8)), text(t, size, color, **kw)]}

counter = [0]
def button(name, anchor, pos, size, caption, fontsize, color, face, click=None, press=None, release=None,
           extra=None, oid=None, active=True, radius=None, children=None, pivot=None):
    counter[0] += 1
    fid = f"{name.lower()}Face{counter[0]}"
    b = {"type": "Button", "targetGraphic": fid}
    if click: b["onClick"] = click
    if press: b["onPress"] = press
    if release: b["onRelease"] = release
    r = radius if radius is not None else min(size) * 0.3
    o = {"name": name,
         "components": [rect(anchor, pos, size, pivot), {"type": "UiImage", "color": color, "cornerRadius": r}, b] + (extra or []),
         "children": [
             {"id": fid, "name": "Face", "components": [stretch((0, -8)), {"type": "UiImage", "color": face, "cornerRadius": r, "takesPointer": False}]},
             label(caption, fontsize)] + (children or [])}
    o["children"][0]["components"][0]["offset"] = [0, 4]
    if oid: o["id"] = oid
    if not active: o["active"] = False
    return o

def hud(op, arg=None):
    b = {"target": "hud", "type": "HudMenuEventListener", "operation": op}
    if arg is not None: b["argument"] = arg
    return [b]

def on(target, type_, op):
    return [{"target": target, "type": type_, "operation": op}]

# ---------------------------------------------------------------------------------------
# HUD

BLUE, BLUE_F = "#1a5cae", "#3aa0ff"
GREEN, GREEN_F = "#1d8f3e", "#3ddc6a"
ORANGE, ORANGE_F = "#c06400", "#ffa62b"
RED, RED_F = "#a3202c", "#ff4d5e"
GREY, GREY_F = "#2b3350", "#56608a"
TEAL, TEAL_F = "#17857c", "#2fd3c4"
PURPLE, PURPLE_F = "#5b2aa0", "#9b6bff"
DARK = [0.05, 0.07, 0.16, 0.55]

def touch_button(name, role, pos, size, caption, color, face, fontsize=40):
    tid = name.lower()
    tb = {"type": "TouchButton", "role": role,
          "onButtonPressed": on("hud", "MobileControlListener", "detectButton")}
    return {"id": tid, "name": name,
            "components": [rect([1, 0], pos, size), {"type": "UiImage", "color": face, "cornerRadius": size[0] / 2},
                           {"type": "Button"}, tb],
            "children": [label(caption, fontsize)]}

def car_pedal(name, flag, anchor, pos, size, caption, color, face, fontsize=44):
    oid = "car" + name
    return button(name, anchor, pos, size, caption, fontsize, color, face,
                  press=on(oid, "HudMenuButtonHandler", "OnPointerDown"),
                  release=on(oid, "HudMenuButtonHandler", "OnPointerUp"),
                  extra=[{"type": "HudMenuButtonHandler", "hudListener": "hud", flag: True}], oid=oid)

def bike_button(name, anchor, pos, size, caption, color, face, press, release, fontsize=44):
    return button(name, anchor, pos, size, caption, fontsize, color, face,
                  press=on("bikeSet", "BikeInput", press), release=on("bikeSet", "BikeInput", release))

def panel(name, oid, size, body_text, title, extra_children, color=[0.082, 0.11, 0.239, 0.94]):
    # The description text is the panel's first (and only direct) text child.
    return {"id": oid, "name": name, "active": False,
            "components": [rect([0.5, 0.5], [0, 0], size), {"type": "UiImage", "color": color, "cornerRadius": 36}],
            "children": [
                {"name": "Text", "components": [rect([0.5, 0.5], [0, 10], [size[0] - 120, size[1] - 250]),
                                                 text(body_text, 44, "#ffffff", "MiddleCenter", bold=False, outline=False, wrap=True)]},
                {"name": "Header", "components": [rect([0.5, 1], [0, -60], [size[0] - 80, 90]),
                                                   {"type": "UiImage", "color": [0.227, 0.627, 1.0, 0.0], "takesPointer": False}],
                 "children": [label(title, 60, "#ffd23f")]},
            ] + extra_children}

TUTORIAL = [
    ("MOVE AND LOOK",
     "Drag the joystick at the bottom left to walk; drag anywhere else on the screen to look around.\n"
     "Keyboard: W A S D to walk, click the game and the mouse looks, Space to jump."),
    ("FIGHT",
     "FIRE shoots the weapon in your hands, AIM steadies it, the small button switches weapons.\n"
     "Keyboard and mouse: left button fires, right button aims, Q switches weapons."),
    ("CARS, BIKES AND THE JETPACK",
     "Walk up to a car or a motorbike and tap ENTER CAR (E) or RIDE BIKE (F). The pedals and arrows drive "
     "(W S A D, Space brakes). JETPACK (J) straps it on; hold THRUST (U) to climb. Mind the timer at the top!"),
]

def tutorial_page(i):
    t, body = TUTORIAL[i]
    last = i == len(TUTORIAL) - 1
    o = {"name": f"Page{i + 1}", "components": [stretch()],
         "children": [
             {"name": "Title", "components": [rect([0.5, 1], [0, -70], [1100, 90]), text(t, 60, "#ffd23f")]},
             # Bottom left, beside NEXT: the longest title would run over it at the top.
             {"name": "Step", "components": [rect([0, 0], [120, 90], [140, 60]), text(f"{i + 1} / 3", 36, "#9fb4ff", outline=False)]},
             {"name": "Body", "components": [rect([0.5, 0.5], [0, 10], [1060, 300]),
                                             text(body, 42, "#ffffff", bold=False, outline=False, wrap=True)]},
             button("Next", [0.5, 0], [0, 90], [380, 110], "START" if last else "NEXT ▶", 50, GREEN, GREEN_F,
                    click=hud("OnClickNextTutorial")),
         ]}
    if i > 0: o["active"] = False
    return o

def marker_bar(name, pos, size):
    return {"name": name, "components": [rect([0.5, 0.5], pos, size),
                                         {"type": "UiImage", "color": "#ff3b3b", "cornerRadius": 3, "takesPointer": False}]}

# Combat feedback, first in the tree so every control draws over it, and none of it takes
# the pointer: the hurt tint over the view, the cue on a ring round the crosshair towards
# the blow, and the hit marker: four bars round the crosshair.
feedback_children = [
    {"id": "hurtTint", "name": "HurtTint",
     "components": [stretch(), {"type": "UiImage", "enabled": False, "color": [0.86, 0.04, 0.04, 0], "takesPointer": False}]},
    {"id": "damageCue", "name": "DamageCue", "active": False,
     "components": [rect([0.5, 0.5], [0, 150], [46, 46]),
                    {"type": "UiImage", "color": [1, 0.23, 0.2, 0.92], "cornerRadius": 23, "takesPointer": False}]},
    {"id": "hitMarker", "name": "HitMarker", "active": False, "components": [rect([0.5, 0.5], [0, 0], [84, 84])],
     "children": [marker_bar("Left", [-33, 0], [30, 9]), marker_bar("Right", [33, 0], [30, 9]),
                  marker_bar("Top", [0, 33], [9, 30]), marker_bar("Bottom", [0, -33], [9, 30])]},
]

hud_children = feedback_children + [
    # Top bar: money, timer, hint, pause.
    {"name": "Money", "components": [rect([0, 1], [200, -64], [320, 84]), {"type": "UiImage", "color": DARK, "cornerRadius": 42, "takesPointer": False}],
     "children": [
         {"name": "Coin", "components": [rect([0, 0.5], [46, 0], [62, 62]), {"type": "UiImage", "color": "#ffd23f", "cornerRadius": 31, "takesPointer": False}],
          "children": [{"name": "Sign", "components": [stretch(), text("$", 40, "#8a5a00", outline=False)]}]},
         {"id": "money", "name": "Value", "components": [rect([0, 0.5], [190, 0], [200, 70]), text("", 46, "#ffffff", "MiddleLeft")]},
     ]},
    # The hero's health, between the money and the minimap.
    {"name": "Health", "components": [rect([0, 1], [200, -123], [320, 26]), {"type": "UiImage", "color": DARK, "cornerRadius": 13, "takesPointer": False}],
     "children": [{"id": "healthFill", "name": "Fill", "components": [stretch((-8, -8)),
                   {"type": "UiImage", "color": "#3ddc6a", "cornerRadius": 9, "takesPointer": False, "fillMethod": "Horizontal"}]}]},
    # The minimap under the money, clear of every control set's buttons.
    {"name": "Minimap", "components": [rect([0, 1], [190, -290], [300, 300]), {"type": "Minimap", "takesPointer": False}]},
    {"name": "Timer", "components": [rect([0.5, 1], [0, -64], [340, 96]), {"type": "UiImage", "color": DARK, "cornerRadius": 48, "takesPointer": False}],
     "children": [{"id": "timer", "name": "Label", "components": [stretch(), text("0 : 00", 62, "#ffffff")]}]},
    button("Pause", [1, 1], [-90, -74], [120, 120], "II", 56, GREY, GREY_F, click=hud("OnClickPause")),
    button("Hint", [1, 1], [-236, -74], [120, 120], "?", 64, GREY, GREY_F, click=hud("OnClickLevelHint")),
    # Vehicle and jetpack buttons: a column under the pause button.
    button("CarEnter", [1, 1], [-150, -230], [240, 104], "ENTER CAR", 38, BLUE, BLUE_F, click=hud("OnClickCarEnter"), oid="carEnter", active=False),
    button("CarExit", [1, 1], [-150, -230], [240, 104], "EXIT CAR", 38, ORANGE, ORANGE_F, click=hud("OnClickCarExit"), oid="carExit", active=False),
    button("BikeEnter", [1, 1], [-150, -350], [240, 104], "RIDE BIKE", 38, BLUE, BLUE_F, click=hud("OnClickBikeEnter"), oid="bikeEnter", active=False),
    button("BikeExit", [1, 1], [-150, -350], [240, 104], "LEAVE BIKE", 38, ORANGE, ORANGE_F, click=hud("OnClickBikeExit"), oid="bikeExit", active=False),
    button("JetPackOn", [1, 1], [-150, -470], [240, 104], "JETPACK", 38, PURPLE, PURPLE_F, click=hud("OnClickStartJetPack"), oid="jetOn"),
    button("JetPackOff", [1, 1], [-150, -470], [240, 104], "JETPACK OFF", 34, ORANGE, ORANGE_F, click=hud("OnClickStopJetPack"), oid="jetOff", active=False),
    # The crosshair: only its image is switched.
    {"id": "crosshair", "name": "Crosshair", "components": [rect([0.5, 0.5], [0, 0], [18, 18]),
                                                             {"type": "UiImage", "color": [1, 1, 1, 0.9], "cornerRadius": 9, "takesPointer": False}]},
    # On foot: joystick, aim, jump (2) and fire (3) (hidden while flying), switch weapon.
    {"id": "mobile", "name": "MobileControls", "components": [stretch()],
     "children": [
         {"name": "Joystick", "components": [rect([0, 0], [250, 250], [300, 300]), {"type": "UiImage", "color": [1, 1, 1, 0.16], "cornerRadius": 150},
                                             {"type": "TouchJoystick", "knob": "knob", "onJoystickMoved": on("hud", "MobileControlListener", "detectedJoystick")}],
          "children": [{"id": "knob", "name": "Knob", "components": [rect([0.5, 0.5], [0, 0], [120, 120]),
                                                                     {"type": "UiImage", "color": [1, 1, 1, 0.55], "cornerRadius": 60, "takesPointer": False}]}]},
         touch_button("Aim", "Aim", [-170, 410], [130, 130], "AIM", BLUE, BLUE_F, 32),
         touch_button("Jump", "Jump", [-400, 130], [150, 150], "JUMP", TEAL, TEAL_F, 34),
         touch_button("Fire", "Fire", [-170, 190], [210, 210], "FIRE", RED, RED_F, 46),
         touch_button("Switch", "Switch", [-390, 330], [110, 110], "⇄", GREY, GREY_F, 44),
     ]},
    # In a car: steering on the left, pedals on the right.
    {"id": "carSet", "name": "CarControls", "active": False, "components": [stretch()],
     "children": [
         car_pedal("Left", "isTurnLeft", [0, 0], [170, 170], [200, 200], "◀", GREY, GREY_F, 70),
         car_pedal("Right", "isTurnRight", [0, 0], [400, 170], [200, 200], "▶", GREY, GREY_F, 70),
         car_pedal("Accelerate", "isAccel", [1, 0], [-160, 190], [190, 270], "GAS", GREEN, GREEN_F, 44),
         car_pedal("Brake", "isBrake", [1, 0], [-380, 140], [190, 170], "BRAKE", RED, RED_F, 38),
         car_pedal("Reverse", "isReverse", [1, 0], [-380, 335], [190, 130], "REV", ORANGE, ORANGE_F, 38),
     ]},
    # On a bike: the bike's own riding buttons.
    {"id": "bikeSet", "name": "BikeControls", "active": False, "components": [stretch(), {"type": "BikeInput"}],
     "children": [
         bike_button("Left", [0, 0], [170, 170], [200, 200], "◀", GREY, GREY_F, "PressLeft", "ReleaseLeft", 70),
         bike_button("Right", [0, 0], [400, 170], [200, 200], "▶", GREY, GREY_F, "PressRight", "ReleaseRight", 70),
         bike_button("Throttle", [1, 0], [-160, 190], [190, 270], "GAS", GREEN, GREEN_F, "PressAccelerate", "ReleaseAccelerate"),
         bike_button("Brake", [1, 0], [-380, 140], [190, 170], "BRAKE", RED, RED_F, "PressBrake", "ReleaseBrake", 38),
     ]},
    # Flying: thrust and descend where fire and jump were.
    {"id": "flySet", "name": "FlyingControls", "active": False, "components": [stretch(), {"type": "FlyingControl", "HUD": "hud", "thrustSound": "clips/jetpack-thrust.wav"}],
     "children": [
         button("Thrust", [1, 0], [-170, 190], [210, 210], "▲ THRUST", 36, PURPLE, PURPLE_F,
                press=on("flySet", "FlyingControl", "ThrustButtonDown"), release=on("flySet", "FlyingControl", "ThrustButtonUp"), radius=105),
         button("Descend", [1, 0], [-400, 130], [150, 150], "▼", 60, TEAL, TEAL_F,
                press=on("flySet", "FlyingControl", "DeclineButtonDown"), release=on("flySet", "FlyingControl", "DeclineButtonUp"), radius=75),
     ]},
    # Panels over everything else.
    panel("LevelHint", "hint", [1100, 460], "", "HINT", []),
    panel("MissionInfo", "mission", [1160, 560], "", "MISSION", [
        button("Ok", [0.5, 0], [0, 90], [340, 110], "OK", 54, GREEN, GREEN_F, click=hud("OnClickOk"))]),
    {"id": "tutorial", "name": "Tutorial", "active": False,
     "components": [rect([0.5, 0.5], [0, 0], [1240, 640]), {"type": "UiImage", "color": [0.082, 0.11, 0.239, 0.94], "cornerRadius": 36}],
     "children": [tutorial_page(0), tutorial_page(1), tutorial_page(2)]},
]

hud_doc = {
    "comment": "The gameplay HUD: countdown, money, the hero's health, the minimap, combat feedback (hit marker, damage cue, hurt tint), pause and hint, vehicle and jetpack buttons, the mouse look capture, the crosshair, the four control sets (on foot, car, bike, flying), the mission statement, the level hint and the three tutorial pages.",
    "object": {
        "id": "hud", "name": "HUD",
        "components": [
            {"type": "Canvas", "designSize": [1920, 1080], "heightWeight": 1, "sortOrder": 5},
            {"type": "HudMenuEventListener", "timerLbl": "timer", "carEnterBtn": "carEnter", "carExitBtn": "carExit",
             "bikeEnterBtn": "bikeEnter", "bikeExitBtn": "bikeExit", "jetPackOn": "jetOn", "jetPackOff": "jetOff",
             "missionInfo": "mission", "levelHintPanel": "hint", "crosshair": "crosshair", "tutorialPanel": "tutorial",
             "moneyText": "money", "tutorial": True, "mobileControls": "mobile", "flyingControls": "flySet",
             "bikeControls": "bikeSet", "carControls": "carSet"},
            {"type": "MobileControlListener", "hud": "hud"},
            {"type": "HudKeys", "hud": "hud"},
            {"type": "MouseLook", "hud": "hud"},
            {"type": "CombatFeedback", "hud": "hud", "healthFill": "healthFill", "hitMarker": "hitMarker",
             "damageCue": "damageCue", "hurtTint": "hurtTint"},
        ],
        "children": hud_children,
    },
}

# ---------------------------------------------------------------------------------------
# Markers and the player

arrow_doc = {
    "comment": "The guidance arrow: turns its forward axis towards its goal (Indicator); the arrow itself bobs back and forth along it (Pointer).",
    "object": {
        "name": "Arrow",
        "components": [{"type": "Indicator"}],
        "children": [
            # Tipped up, like an arrow painted on the road seen from behind: flat, it would show
            # only its edge to the camera behind the hero, which is at about its own height.
            {"name": "Head", "transform": {"position": [0, 0, -0.6], "rotation": [28, 0, 0]},
             "components": [{"type": "Pointer", "initPosition": [0, 0, -0.6], "finalPosition": [0, 0, -0.1]},
                            {"type": "MeshDrawer", "mesh": "arrow", "size": [0.5, 0.12, 0.9], "color": "#ffd23f",
                             "emissive": [0.5, 0.38, 0.05, 1], "castShadows": False}]},
        ],
    },
}

dest_doc = {
    "comment": "The destination marker: a glowing ring and beacon; entering its volume hides it and the player's arrow. The volume is the briefcase pickup's own sphere, so the guidance holds until the case is taken (a finish line marked by it is crossed before its volume is reached). The ring stands 0.2 m tall, above every paving it may stand on.",
    "object": {
        "name": "DestinationMarker", "tag": "Destination",
        "components": [{"type": "SphereShape", "isTrigger": True, "radius": 0.8, "center": [0, 0.6, 0]}],
        "children": [
            {"name": "Ring", "transform": {"position": [0, 0.1, 0]},
             "components": [{"type": "MeshDrawer", "mesh": "cylinder", "size": [3, 0.2, 3], "color": "#2fd3c4",
                             "emissive": [0.1, 0.5, 0.45, 1], "castShadows": False}]},
            {"name": "Beacon", "transform": {"position": [0, 2.5, 0]},
             "components": [{"type": "MeshDrawer", "mesh": "cylinder", "size": [0.3, 5, 0.3], "color": "#2fd3c4",
                             "emissive": [0.15, 0.7, 0.6, 1], "castShadows": False}]},
        ],
    },
}

player_doc = {
    "comment": "The player character: the hero, plus the player's event handler with the arrow over the head (it points at the level's destination), the briefcase and the jetpack (both hidden), and the blow-up of a crash failure.",
    "object": {
        "instance": "Characters/Hero", "name": "Player", "tag": "Player",
        "components": [
            {"type": "PlayerEventHandler", "arrow": "arrow", "briefcase": "briefcase", "jetpack": "jetpack"},
            {"type": "CarBlast", "enabled": False, "Fire": "blastFire", "Smoke": "blastSmoke"},
        ],
        "children": [
            {"id": "arrow", "instance": "Gameplay/Arrow", "name": "PlayerArrow", "active": False,
             "transform": {"position": [0, 2.25, 0]}},
            {"id": "briefcase", "name": "Briefcase", "active": False, "transform": {"position": [0.32, 0.75, 0.05]},
             "components": [{"type": "MeshDrawer", "mesh": "roundedBox", "size": [0.1, 0.32, 0.42], "color": "#5a3a1c", "rounding": 0.03}]},
            {"id": "jetpack", "name": "Jetpack", "active": False, "transform": {"position": [0, 1.25, -0.24]},
             "children": [
                 {"name": "TankL", "transform": {"position": [-0.11, 0, 0]},
                  "components": [{"type": "MeshDrawer", "mesh": "cylinder", "size": [0.18, 0.55, 0.18], "color": "#b8bcc6"}]},
                 {"name": "TankR", "transform": {"position": [0.11, 0, 0]},
                  "components": [{"type": "MeshDrawer", "mesh": "cylinder", "size": [0.18, 0.55, 0.18], "color": "#b8bcc6"}]},
                 {"name": "Nozzles", "transform": {"position": [0, -0.33, 0]},
                  "components": [{"type": "MeshDrawer", "mesh": "box", "size": [0.36, 0.1, 0.16], "color": "#3a3d42"}]},
             ]},
            {"id": "blastFire", "name": "BlastFire", "active": False, "transform": {"position": [0, 0.9, 0]},
             "components": [{"type": "ParticleEffect", "preset": "fire"}]},
            {"id": "blastSmoke", "name": "BlastSmoke", "active": False, "transform": {"position": [0, 1.2, 0]},
             "components": [{"type": "ParticleEffect", "preset": "smoke"}]},
        ],
    },
}

for path, doc in [("Gameplay/HUD", hud_doc), ("Gameplay/Arrow", arrow_doc), ("Gameplay/DestinationMarker", dest_doc),
                  ("Gameplay/Player", player_doc)]:
    with open(f"{root}/resources/{path}.json", "w") as f:
        json.dump(signed(doc), f, indent=1, ensure_ascii=False)
        f.write("\n")

# ---------------------------------------------------------------------------------------
# The gameplay scene

def box(name, pos, size, color, tag=None, solid=True, rot=None, rounding=None, oid=None, trigger=False, active=None):
    o = {"name": name, "transform": {"position": pos}}
    if rot: o["transform"]["rotation"] = rot
    comps = []
    if color:
        m = {"type": "MeshDrawer", "mesh": "roundedBox" if rounding else "box", "size": size, "color": color}
        if rounding: m["rounding"] = rounding
        comps.append(m)
    if solid or trigger:
        c = {"type": "BoxShape", "size": size}
        if trigger: c["isTrigger"] = True
        comps.append(c)
    o["components"] = comps
    if tag: o["tag"] = tag
    if oid: o["id"] = oid
    if active is not None: o["active"] = active
    return o

def finish_line(z, oid=None, x=0, width=12):
    return common.finish_line("FinishLine", [x, 0, z], 0, width, oid)

def barrier(name, pos, width=4):
    return {"name": name, "tag": "Crash", "transform": {"position": pos},
            "components": [{"type": "MeshDrawer", "mesh": "box", "size": [width, 1.2, 0.6], "color": "#d8402a"},
                           {"type": "BoxShape", "size": [width, 1.2, 0.6], "center": [0, 0, 0]}],
            "children": [{"name": "Stripe", "transform": {"position": [0, 0.2, 0]},
                          "components": [{"type": "MeshDrawer", "mesh": "box", "size": [width + 0.02, 0.25, 0.62], "color": "#f4f4f4"}]}]}

def point(name, pos, oid, rot=None):
    o = {"id": oid, "name": name, "transform": {"position": pos}}
    if rot: o["transform"]["rotation"] = rot
    return o

START = [0, 0.05, 0]

def level(n, description, targets, children, destination=None, objects=None, car_arrows=False, bike_arrows=False,
          start=START, start_rot=None):
    lid = f"level{n}"
    kids = [point("Start", start, f"start{n}", start_rot)] + children
    c = {"type": "Level", "description": description, "targets": targets, "startPosition": f"start{n}",
         "objects": objects or [], "destination": destination, "enableCarArrows": car_arrows,
         "enableBikeArrows": bike_arrows, "canUseTraffic": False, "canUsePedestrians": False}
    return {"id": lid, "name": f"Level{n}", "active": False, "components": [c], "children": kids}

levels = [
    level(1, "Walk up the street and cross the finish line before the time runs out.",
          ["FinishLine"], [finish_line(30, "finish1"), point("Goal", [0, 0, 30], "goal1")], destination="goal1"),
    level(2, "Get into the blue car parked on the left. Mind the red barrier on the street.",
          ["Vehicle"], [barrier("Barrier", [0, 0.6, 8])]),
    level(3, "Cross the finish line, but do not touch the red barriers: one touch and the mission is lost.",
          ["FinishLine"], [barrier("Barrier", [0, 0.6, 8]), barrier("Barrier2", [3.5, 0.6, 16]), finish_line(30)]),
    level(4, "Take the blue car and drive it into the delivery point up the street.",
          ["CarPoint"], [point("Goal", [-8, 0, 45], "goal4")], destination="goal4", objects=["pointA"], car_arrows=True),
    level(5, "Ride the motorbike into the delivery point up the street.",
          ["Bike"], [], objects=["pointB"], bike_arrows=True),
    level(6, "Deliver the blue car at the delivery point.",
          ["CarPoint"], [], objects=["pointA"], car_arrows=True),
    level(7, "Find a car and take it.",
          ["Vehicle"], []),
    level(8, "Strap on the jetpack and reach the finish line.",
          ["FinishLine"], [finish_line(60)]),
    level(9, "Ride to the finish line at the end of the street.",
          ["FinishLine"], [finish_line(90)]),
    level(10, "Cross the last finish line between the barriers without touching them.",
          ["FinishLine"], [barrier("Barrier", [-3, 0.6, 12]), barrier("Barrier2", [3, 0.6, 20]), finish_line(34)]),
]

buildings = []
palette = ["#6b7a99", "#8a6f5a", "#5f7f74", "#9a8f7a", "#707890", "#7d6a80"]
i = 0
for side in (-1, 1):
    for z, h, w, d in [(-10, 14, 12, 14), (12, 22, 14, 16), (34, 10, 12, 14), (56, 28, 14, 18), (80, 16, 12, 16), (104, 20, 14, 18)]:
        x = side * (16 + w / 2)
        buildings.append(box(f"Building{i + 1}", [x, h / 2, z], [w, h, d], palette[i % len(palette)]))
        i += 1
for k, z in enumerate(range(-20, 131, 10)):
    buildings.append({"name": f"Dash{k + 1}", "transform": {"position": [0, 0.045, z]},
                      "components": [{"type": "MeshDrawer", "mesh": "box", "size": [0.25, 0.01, 4], "color": "#e8e2c8", "castShadows": False, "receiveShadows": True}]})

district = {"name": "District", "children": [
    {"name": "Ground", "transform": {"position": [0, 0, 50]},
     "components": [{"type": "MeshDrawer", "mesh": "plane", "size": [260, 1, 260], "color": "#5b6b4f"},
                    {"type": "BoxShape", "size": [260, 1, 260], "center": [0, -0.5, 0]}]},
    {"name": "Road", "transform": {"position": [0, 0.02, 50]},
     "components": [{"type": "MeshDrawer", "mesh": "box", "size": [22, 0.04, 200], "color": "#34373f", "castShadows": False}]},
    {"name": "SidewalkL", "transform": {"position": [-13.5, 0.08, 50]},
     "components": [{"type": "MeshDrawer", "mesh": "box", "size": [5, 0.16, 200], "color": "#9a9a94"}]},
    {"name": "SidewalkR", "transform": {"position": [13.5, 0.08, 50]},
     "components": [{"type": "MeshDrawer", "mesh": "box", "size": [5, 0.16, 200], "color": "#9a9a94"}]},
] + buildings + [
    {"id": "pointA", "name": "CarPointA", "tag": "CarPoint", "transform": {"position": [-8, 0, 45]},
     "components": [{"type": "BoxShape", "isTrigger": True, "size": [5, 3, 7], "center": [0, 1.5, 0]}],
     "children": [{"name": "Pad", "transform": {"position": [0, 0.05, 0]},
                   "components": [{"type": "MeshDrawer", "mesh": "box", "size": [5, 0.02, 7], "color": "#2fd3c4", "emissive": [0.05, 0.3, 0.28, 1], "castShadows": False}]}]},
    {"id": "pointB", "name": "CarPointB", "tag": "CarPoint", "transform": {"position": [8, 0, 40]},
     "components": [{"type": "BoxShape", "isTrigger": True, "size": [5, 3, 7], "center": [0, 1.5, 0]}],
     "children": [{"name": "Pad", "transform": {"position": [0, 0.05, 0]},
                   "components": [{"type": "MeshDrawer", "mesh": "box", "size": [5, 0.02, 7], "color": "#2fd3c4", "emissive": [0.05, 0.3, 0.28, 1], "castShadows": False}]}]},
]}

car = {"id": "car", "instance": "Vehicles/BlueSedan", "name": "ParkedCar", "transform": {"position": [-8, 0.1, 12]}}
if "--no-cars" not in sys.argv:
    car["components"] = [{"type": "CarEventListener", "carType": 0, "sensor": "carSensor",
                          "enterSound": "clips/car-enter.wav", "exitSound": "clips/car-exit.wav"}]
    car["children"] = [{"id": "carSensor", "name": "PlayerSensor", "transform": {"position": [0, 1, 0]},
                        "components": [{"type": "BoxShape", "isTrigger": True, "size": [6, 2.5, 6.5]},
                                       {"type": "PlayerSensor", "manager": "gm"}]}]
district["children"].append(car)
district["children"].append({"id": "bike", "instance": "Cars/Motorbike", "name": "Motorbike", "transform": {"position": [8, 0.1, 10]}})

def write_json(path, doc):
    # Written whole to a side file first, so a reader never sees half a scene.
    tmp = path + ".tmp"
    with open(tmp, "w") as f:
        json.dump(doc, f, indent=1, ensure_ascii=False)
        f.write("\n")
    os.replace(tmp, path)

def controller_objects(camera):
    """The mission controller, the player manager, the ad glue, the main camera, the HUD and
    the delivery bar: what every gameplay scene has."""
    return [
        {"id": "gm", "name": "GameplayManager",
         "components": [{"type": "GameplayManager", "AdsObj": "ads", "playerPrefab": {"template": "Gameplay/Player"},
                         "destinationTrigger": {"template": "Gameplay/DestinationMarker"},
                         "levels": [f"level{n}" for n in range(1, 11)], "hud": "hud", "mainCam": "cam",
                         "ARROW": {"template": "Gameplay/Arrow"}, "fill_img": "fill", "playerManager": "pm"}]},
        {"id": "pm", "name": "PlayerManager", "components": [{"type": "PlayerManager", "m_ImageFader": "cam"}]},
        {"id": "ads", "name": "Ads", "components": [{"type": "AdsFacade"}, {"type": "InterstitialAdTest"}]},
        camera,
        {"id": "hud", "instance": "Gameplay/HUD", "name": "HUD"},
        {"name": "DeliveryProgress", "components": [{"type": "Canvas", "designSize": [1920, 1080], "heightWeight": 1, "sortOrder": 6}],
         "children": [{"id": "fill", "name": "Fill",
                       "components": [rect([0.5, 1], [0, -170], [420, 26]),
                                      {"type": "UiImage", "color": "#3ddc6a", "cornerRadius": 13, "fillMethod": 1, "fill": 0, "takesPointer": False}]}]},
    ]

test_camera = {"id": "cam", "instance": "Characters/CameraRig", "name": "Main Camera",
               "components": [{"type": "VehicleCamera", "enabled": False}, {"type": "BikeCamera", "enabled": False}]}

test_scene = {
    "comment": "The small test district of the gameplay end-to-end tests: the mission controller with ten short test levels, the player manager, the ad glue, the main camera with its three camera behaviours, the HUD, a street with buildings, a parked car, a motorbike and two delivery points.",
    "objects": controller_objects(test_camera) + [
        {"name": "Sun", "transform": {"rotation": [50, 30, 0]},
         "components": [{"type": "Light", "color": "#fff1dc", "intensity": 1.0, "shadows": True}]},
        {"name": "Sky", "components": [{"type": "SceneLighting", "skyTopColor": "#3d6fc4", "skyHorizonColor": "#bcd6f0",
                                         "skyBottomColor": "#6a7a88", "fog": True, "fogColor": "#b8cbe0", "fogStart": 80,
                                         "fogEnd": 400, "ambientColor": "#9fb0cc", "ambientGroundColor": "#5a5448"}]},
        district,
        {"name": "Levels", "children": levels},
    ],
}
os.makedirs(os.path.dirname(fixture_scene), exist_ok=True)
write_json(fixture_scene, signed(test_scene))

# ---------------------------------------------------------------------------------------
# The episode on the city

# The main camera carries the character rig and, through its monitor, the level's three
# traffic spawners (the level's flags choose which one runs).
with open(f"{root}/resources/Characters/CameraRig.json") as f:
    city_camera = json.load(f)["object"]
city_camera.update({"id": "cam", "name": "Main Camera"})
for comp in city_camera["components"]:
    if comp["type"] == "CameraMonitor":
        comp.update({"TrafficPedestrianSpawner": "trafficAndPeople", "TrafficSpawner": "trafficOnly",
                     "PedestrianSpawner": "peopleOnly"})
# The car camera keeps its line of sight against the city's blocks (layer 0, and the city's
# own layer 10, game/Layers.h), so reversing against a wall does not put it inside the
# building.
city_camera["components"] += [{"type": "VehicleCamera", "enabled": False, "lineOfSightMask": 1 | 1 << 10},
                              {"type": "BikeCamera", "enabled": False}]

TRAFFIC_CARS = [{"template": t} for t in ("Cars/BlueSedan", "Cars/YellowHatchback", "Cars/GreyHatchback", "Cars/SUV",
                                          "Cars/BlueSedan", "Cars/GreyHatchback", "Cars/PoliceCar")]
PASSERS_BY = [{"template": t} for t in ("Characters/Pedestrians/Innocent", "Characters/Pedestrians/Innocent",
                                        "Characters/Pedestrians/Innocent", "Characters/Pedestrians/Attacker")]
# How many live around the player at once: enough to make the streets busy, few enough to
# leave a phone's frame time to spare.
POPULATION = {"maxCars": 16, "maxPedestrians": 24, "spawnRadius": 120, "despawnRadius": 150, "minSpawnDistance": 35}

def spawner(oid, name, kind):
    comp = {"type": kind, "carTemplates": TRAFFIC_CARS, "pedestrianTemplates": PASSERS_BY}
    comp.update(POPULATION)
    return {"id": oid, "name": name, "active": False, "components": [comp]}

episode = [importlib.import_module(f"levels.level{n:02d}").build() for n in range(1, 11)]
for n, lvl in enumerate(episode, 1):
    assert lvl["id"] == f"level{n}", f"tools/levels/level{n:02d}.py builds {lvl['id']}"

city_scene = {
    "comment": "The gameplay scene: the mission controller with the episode's ten levels (tools/levels/), the player manager, the ad glue, the main camera with its three camera behaviours and the level's traffic spawners, the HUD, and the city of Quellwick with its sun, sky and fog.",
    "objects": controller_objects(city_camera) + [
        {"instance": "City/Quellwick"},
        {"name": "Traffic", "children": [
            spawner("trafficAndPeople", "TrafficAndPedestrians", "TrafficPedestrianSpawner"),
            spawner("trafficOnly", "TrafficOnly", "TrafficSpawner"),
            spawner("peopleOnly", "PedestriansOnly", "PedestrianSpawner"),
        ]},
        {"name": "Levels", "children": episode},
    ],
}
write_json(f"{root}/scenes/Gameplay.json", signed(city_scene))
