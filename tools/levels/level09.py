# Level 9: hunted on the docks. The player stands on the open quay between the two gantry
# cranes; a second after the level starts four hired men come for him in two pairs: a
# pistol along the quay from the west and a bat up from the street, then, from farther off,
# a bat from the street to the east and a pistol along the quay from the east. Each gives
# up once he is 20 m from the player, so they all start closer than that; they walk
# straight at him, so the quay between them and the start is left open (no containers,
# crane legs or barriers in the way).
#
# The quay runs along z 175-201 north of the docks road (z = 168); the crash barriers on
# its water edge (z ~199, x 109-179) end the level at a touch, so the fight stays well south
# of them. Pedestrians are off: only the hunters' deaths count.
from . import common as c

SX, SZ = 150.0, 186.0  # the start, facing west along the quay


def build():
    return c.level(
        9,
        "You are hunted! Four men come along the docks, two from the west (ahead), two from the east "
        "(behind). Aim with the right mouse button, shoot the men with bats first, grab the cash "
        "between fights.",
        ["Enemy", "Enemy", "Enemy", "Enemy"],
        [
            c.start(9, [SX, 0.0, SZ], 270),
            c.enemy("Hunter1", "hunt9a", "pistol", [SX - 15.0, 0.0, SZ + 4.0], 100, hunt=True),
            c.enemy("Hunter2", "hunt9b", "melee", [SX - 9.0, 0.0, SZ - 10.0], 40, hunt=True),
            c.enemy("Hunter3", "hunt9c", "pistol", [SX + 18.0, 0.0, SZ + 5.0], 250, hunt=True),
            c.enemy("Hunter4", "hunt9d", "melee", [SX + 11.0, 0.0, SZ - 14.0], 320, hunt=True),
            c.money("Cash1", [SX - 4.0, 0.0, SZ]),
            c.money("Cash2", [SX + 2.0, 0.0, SZ - 5.0]),
            c.money("Cash3", [SX + 5.0, 0.0, SZ + 3.0]),
        ],
        pedestrians=False,
    )
