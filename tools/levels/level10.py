# Level 10, the finale: take the black SUV, deal with its two guards, deliver it on the quay.
from . import common as c


def build():
    return c.level(
        10,
        "The finale. Two gunmen guard a black SUV on the street east of the plaza. Take them down, get "
        "into the SUV and deliver it to the green point on the docks before the time runs out.",
        ["Enemy", "Enemy", "Vehicle", "CarPoint"],
        [
            c.start(10, c.at("Spawn.Plaza", dx=20), 90),
            c.enemy("Guard1", "guard10a", "rifle", c.at("Spawn.Plaza", dx=38, dz=6), 270, alert=["guard10b"]),
            c.enemy("Guard2", "guard10b", "pistol", c.at("Spawn.Plaza", dx=40, dz=-6), 270, alert=["guard10a"]),
            c.car("SUV", "Cars/SUV", c.at("Spawn.Plaza", dx=36), 0, oid="car10"),
            c.car_point("Delivery", "point10", c.at("Street.Docks", dz=10)),
            c.money("Cash1", c.at("Spawn.Plaza", dx=28)),
            c.money("Cash2", c.at("Street.Docks", dx=-6, dz=10)),
        ],
        objects=["point10"],
        car_arrows=True,
    )
