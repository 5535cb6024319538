# Level 3: three gunmen hold the east alley. The first to see the player alerts the others.
# From this level on a crash fails the mission.
from . import common as c


def build():
    a = c.ANCHORS["Alley.East"]
    ids = ["gun3a", "gun3b", "gun3c"]
    return c.level(
        3,
        "Three gunmen hold the alley east of the plaza. Take them down before they take you down: "
        "aim (right mouse button) to steady your shots and keep moving. Touch nothing with a car: "
        "one crash and the mission is lost.",
        ["Enemy", "Enemy", "Enemy"],
        [
            c.start(3, c.at("Alley.East", dx=-44), 90),
            c.enemy("Gunman1", ids[0], "rifle", c.at("Alley.East", dx=-6, dz=2), 270, alert=[ids[1], ids[2]]),
            c.enemy("Gunman2", ids[1], "pistol", c.at("Alley.East", dx=4, dz=-2), 270, alert=[ids[0], ids[2]]),
            c.enemy("Gunman3", ids[2], "rifle", c.at("Alley.East", dx=12, dz=1), 270, alert=[ids[0], ids[1]]),
            c.detection("AlleyWatch", ids[0], c.at("Alley.East", dx=-18)),
            c.money("Cash1", c.at("Alley.East", dx=-30)),
            c.money("Cash2", c.at("Alley.East", dx=14, dz=2)),
        ],
    )
