# Level 4: the motorbike. The hero starts by the park's west gate, picks up the cash along
# the sidewalk to the motorbike parked on it, and rides north up the street between the
# park and the parking lot, over the lights at the avenue, on to the dock road and onto the
# quay, where the delivery point waits in front of the yellow crane.
#
# The bike stands on the sidewalk, out of the traffic's lanes, pointing north. The road
# works on this street lie on its far (west) side, off the northbound lane; the delivery
# point lies straight ahead of that lane across the dock road, so the ride needs no tight
# turn. From this level on, walking into a street obstacle fails the level.
from . import common as c
from .level02 import delivery_point

BIKE = (101.3, 0.0, 52.0)
POINT = (101.0, 0.0, 184.0)


def build():
    return c.level(
        4,
        "Collect the cash, walk up to the motorbike and press F (RIDE BIKE). Ride north up this street, "
        "over the avenue on green and across the dock road onto the quay: the arrow over the bike leads "
        "to the glowing pad by the yellow crane.",
        ["Bike"],
        [
            c.start(4, (101.5, 0.0, 33.0), 0),
            c.bike("Motorbike", BIKE, 0, oid="bike4"),
            delivery_point("Delivery", "point4", POINT),
            # Along the sidewalk to the bike.
            c.money("Cash1", (101.5, 0.0, 38.5)),
            c.money("Cash2", (101.6, 0.0, 44.0)),
        ],
        objects=["point4"],
        bike_arrows=True,
    )
