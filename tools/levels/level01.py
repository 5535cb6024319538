# Level 1, the tutorial: a walk from the plaza across the avenue, through the park's north
# gate and down the central path to the briefcase on the round square in the middle of the
# park. No traffic yet, so the first crossing is safe; a few passers-by make the city feel
# alive. The three notes lie on the straight way, so following them is following the route.
#
# The red hydrant at the park gate (x 144, z 76.45) is a crash obstacle: in this level it
# only sends the hero back to the start, and the mission statement warns of it. The start
# and the notes sit east of the gate's middle so that the straight line between them passes
# the hydrant with room to spare.
from . import common as c

CASE = (144.0, 0.0, 42.5)  # the round square in the park, just north of its centre


def build():
    return c.level(
        1,
        "Walk (joystick or W) across the avenue to the glowing beacon in the park and step into it to "
        "take the briefcase. Grab the 3 cash notes on the way. Touching the red hydrant at the gate "
        "sends you back to the start!",
        ["Briefcase"],
        [
            c.start(1, (146.5, 0.0, 104.0), 180),
            c.point("Goal", "goal1", CASE),
            c.briefcase("Briefcase", CASE),
            # On the plaza, a few steps ahead of the start.
            c.money("Cash1", (146.25, 0.0, 96.0)),
            # Just inside the gate, past the hydrant.
            c.money("Cash2", (145.6, 0.0, 70.0)),
            # Halfway down the central path.
            c.money("Cash3", (144.9, 0.0, 56.0)),
        ],
        destination="goal1",
        traffic=False,
    )
