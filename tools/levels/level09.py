# Level 9: hunted on the docks. Four enemies come for the player at once.
from . import common as c


def build():
    ids = ["hunt9a", "hunt9b", "hunt9c", "hunt9d"]
    return c.level(
        9,
        "You are hunted. Four men with pistols and bats are coming for you along the docks. Stand your "
        "ground between the crates and shoot them before they reach you.",
        ["Enemy", "Enemy", "Enemy", "Enemy"],
        [
            c.start(9, c.at("Docks.Point"), 270),
            c.enemy("Hunter1", ids[0], "pistol", c.at("Docks.Point", dx=-30), 90, hunt=True),
            c.enemy("Hunter2", ids[1], "melee", c.at("Docks.Point", dx=-26, dz=3), 90, hunt=True),
            c.enemy("Hunter3", ids[2], "pistol", c.at("Docks.Point", dx=30), 270, hunt=True),
            c.enemy("Hunter4", ids[3], "melee", c.at("Docks.Point", dx=26, dz=-3), 270, hunt=True),
            c.money("Cash1", c.at("Docks.Point", dx=-8)),
            c.money("Cash2", c.at("Docks.Point", dx=8)),
        ],
    )
