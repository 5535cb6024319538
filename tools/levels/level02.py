# Level 2: take the blue car parked on the plaza and drive it to the delivery point on the
# quay. A crash puts the player back at the start.
from . import common as c


def build():
    return c.level(
        2,
        "Get into the blue car on the plaza (ENTER CAR, or E) and drive it to the green delivery point "
        "on the docks. The arrows over the car show the way; hold it on the point until the bar fills.",
        ["Vehicle", "CarPoint"],
        [
            c.start(2, c.at("Spawn.Plaza"), 90),
            c.car("BlueCar", "Cars/BlueSedan", c.at("Spawn.Plaza", dx=8, dz=-4), 180, oid="car2"),
            c.car_point("Delivery", "point2", c.at("Docks.Point", dz=-4)),
            c.money("Cash1", c.at("Spawn.Plaza", dx=4, dz=6)),
            c.money("Cash2", c.at("Docks.Point", dx=6, dz=-6)),
        ],
        objects=["point2"],
        car_arrows=True,
    )
