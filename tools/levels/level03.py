# Level 3: three gunmen hold the courtyard behind the alley at the foot of the grey spire,
# north of the avenue. The first one the player hits calls the other two, who then come
# from deep in the courtyard; walking in unseen past the first gets the second one's
# attention. From this level on a crash fails the mission.
#
# The block (x 199-281, z 94.5-161) is a ring of buildings round a courtyard (x 215-265,
# z 110.5-145); the alley runs north-south through it at x 237-243. Dumpsters and crates
# stand along the alley at z 106.5, 117, 138.5 and 149; the spire fills the courtyard's
# south-east corner. The player starts on the avenue's north sidewalk a few steps west of
# a hydrant (x 211, by the curb): the first of the level's crash hazards.
from . import common as c

ALLEY_X = 240.0
SIDEWALK_Z = 92.75  # the avenue's north sidewalk


def build():
    ids = ["gun3a", "gun3b", "gun3c"]
    return c.level(
        3,
        "Three gunmen hold the courtyard behind the alley just ahead, by the grey spire. Walk east "
        "(mind the hydrant: from now on a crash ends the mission), turn into the alley and shoot "
        "them. Aim with the right mouse button.",
        ["Enemy", "Enemy", "Enemy"],
        [
            c.start(3, [203.0, 0.0, SIDEWALK_Z], 90),
            # The lookout faces the alley; the other two are deeper in the courtyard.
            c.enemy("Gunman1", ids[0], "rifle", [ALLEY_X - 1.5, 0.0, 121.0], 180, alert=[ids[1], ids[2]]),
            c.enemy("Gunman2", ids[1], "pistol", [250.0, 0.0, 133.0], 200, alert=[ids[0], ids[2]]),
            c.enemy("Gunman3", ids[2], "rifle", [229.0, 0.0, 139.0], 160, alert=[ids[0], ids[1]]),
            # Sneaking into the courtyard gets the pistol man's attention.
            c.detection("CourtyardWatch", ids[1], [ALLEY_X, 0.0, 127.0]),
            c.money("Cash1", [222.0, 0.0, SIDEWALK_Z]),
            c.money("Cash2", [ALLEY_X, 0.0, 97.5]),
            c.money("Cash3", [ALLEY_X + 1.0, 0.0, 103.0]),
        ],
    )
