# Level 8: a gang of three in the park. They fight back when hit and follow the player.
from . import common as c


def build():
    return c.level(
        8,
        "A street gang has taken the park. Shoot the three men in red; they will come at you with their "
        "fists, so keep your distance and keep firing.",
        ["Civilian", "Civilian", "Civilian"],
        [
            c.start(8, c.at("Park.Centre", dz=22), 180),
            c.pedestrian("Gang1", "gang8a", "attacker", c.at("Park.Centre", dx=-4), 0),
            c.pedestrian("Gang2", "gang8b", "attacker", c.at("Park.Centre", dx=3, dz=-2), 0),
            c.pedestrian("Gang3", "gang8c", "attacker", c.at("Park.Centre", dx=7, dz=2), 0),
            c.money("Cash1", c.at("Park.Centre", dx=-8, dz=10)),
            c.money("Cash2", c.at("Park.Centre", dx=8, dz=10)),
        ],
        traffic=True,
        pedestrians=False,
    )
