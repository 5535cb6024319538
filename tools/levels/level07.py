# Level 7: the guarded briefcase. It lies in the courtyard of the block west of the park,
# with a guard beside it; a second guard patrols the alley's north end and comes for the
# player as soon as the level starts. The guard at the case engages when the player walks
# into the courtyard. Both must die and the case be taken; the order is the player's.
#
# The block (x 7-89, z 7-73.5) is a ring of buildings round a courtyard (x 23-73,
# z 23-57.5); the alley runs north-south through it at x 45-51, from the avenue's south
# sidewalk (z 75.25) down to the street at z = 0. Dumpsters and crates stand along it at
# z 61.5, 51, 29.5 and 19.
from . import common as c

ALLEY_X = 48.0
SIDEWALK_Z = 75.25  # the avenue's south sidewalk


def build():
    case = [ALLEY_X + 3.0, 0.0, 37.0]
    return c.level(
        7,
        "A guarded briefcase waits in the courtyard at the end of this alley. One guard is already "
        "coming for you: shoot him, walk down the alley, shoot the second guard and grab the case "
        "under the yellow arrow.",
        ["Enemy", "Enemy", "Briefcase"],
        [
            c.start(7, [ALLEY_X, 0.0, SIDEWALK_Z], 180),
            c.enemy("Guard1", "guard7a", "rifle", [ALLEY_X + 0.5, 0.0, 59.0], 0, alert=["guard7b"], hunt=True),
            c.enemy("Guard2", "guard7b", "pistol", [ALLEY_X + 6.0, 0.0, 40.0], 0, alert=["guard7a"]),
            c.detection("CourtyardWatch", "guard7b", [ALLEY_X, 0.0, 52.0]),
            c.point("Goal", "goal7", case),
            c.briefcase("Briefcase", case),
            c.money("Cash1", [ALLEY_X, 0.0, 69.0]),
            c.money("Cash2", [ALLEY_X - 1.0, 0.0, 55.0]),
            c.money("Cash3", [ALLEY_X - 1.5, 0.0, 43.0]),
        ],
        destination="goal7",
        pedestrians=False,
    )
