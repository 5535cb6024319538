# Level 8: a street gang of three hangs about the benches in the middle of the park. They
# are passers-by, not gunmen: one turns on the player when hit, runs up and strikes with
# his fists, and follows him about until he is down. Pedestrians stay off in this level,
# so only the gang's deaths count.
#
# The park (x 103-185, z 7-73.5) has a cross of paths meeting at the round square in the
# middle (144, 40.25), a ring path round it and a pond to the south-east; the player comes
# in by the west gate, where the east-west path meets the street at x = 96.
from . import common as c

CENTRE_X, CENTRE_Z = 144.0, 40.25


def build():
    return c.level(
        8,
        "A gang in orange jackets has taken the park. Walk east along the path to the benches in the "
        "middle and shoot all three. A man you hit runs at you with his fists: keep firing, back off "
        "if he gets close.",
        ["Civilian", "Civilian", "Civilian"],
        [
            c.start(8, [106.0, 0.0, CENTRE_Z], 90),
            c.pedestrian("Gang1", "gang8a", "attacker", [CENTRE_X - 3.0, 0.0, CENTRE_Z + 2.5], 120),
            c.pedestrian("Gang2", "gang8b", "attacker", [CENTRE_X + 1.0, 0.0, CENTRE_Z + 3.5], 200),
            c.pedestrian("Gang3", "gang8c", "attacker", [CENTRE_X + 0.5, 0.0, CENTRE_Z - 2.5], 320),
            c.money("Cash1", [115.0, 0.0, CENTRE_Z]),
            c.money("Cash2", [124.0, 0.0, CENTRE_Z + 0.5]),
        ],
        traffic=True,
        pedestrians=False,
    )
