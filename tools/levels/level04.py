# Level 4: ride the motorbike from the avenue to the delivery point by the cranes.
from . import common as c


def build():
    return c.level(
        4,
        "Ride the motorbike on the avenue (RIDE BIKE, or F) to the delivery point by the cranes on the docks. "
        "Follow the arrows over the bike, and mind the road works: a crash ends the ride.",
        ["Bike"],
        [
            c.start(4, c.at("Street.Avenue", dx=-6, dz=4), 90),
            c.bike("Motorbike", c.at("Street.Avenue", dz=2), 90, oid="bike4"),
            c.car_point("Delivery", "point4", c.at("Docks.Crane", dx=8, dz=-6)),
            c.money("Cash1", c.at("Street.Avenue", dx=-3, dz=5)),
            c.money("Cash2", c.at("Docks.Crane", dx=14, dz=-6)),
        ],
        objects=["point4"],
        bike_arrows=True,
    )
