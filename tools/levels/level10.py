# Level 10, the finale. The gang boss's black SUV stands at the east edge of the plaza with
# two gunmen beside it; the player comes in from the middle of the plaza. The first hit on
# either guard brings both on him (each alerts the other); walking up to the car without
# a shot brings the rifleman, whose watch covers the car's rear. With the
# guards down he takes the SUV and drives it through traffic to the delivery point on the
# east end of the quay: north up the street at x = 192, east along the docks road, and up
# onto the quay at x = 240. The arrow over the car points the way.
#
# The plaza's east edge is at x ~185 (then the sidewalk and the street at x = 192); the
# quay runs along z 175-201. Pedestrians are off so nobody walks into the shoot-out.
from . import common as c

CAR = (181.0, 0.0, 110.0)     # the SUV, nose to the street (east)
POINT = (238.0, 0.0, 186.0)   # the delivery point on the quay


def delivery_point(name, oid, pos, size=(6, 3, 8)):
    """The common delivery point with its green pad drawn over the white frame round it
    (the frame is the larger of the two, so drawn on top it would hide the pad)."""
    p = c.car_point(name, oid, pos, size=size)
    pad, frame = p["children"]
    pad["transform"]["position"] = [0, 0.06, 0]
    frame["transform"]["position"] = [0, 0.04, 0]
    return p


def build():
    return c.level(
        10,
        "The finale! Two gunmen guard the boss's black SUV ahead of you. Shoot both (the right mouse "
        "button aims), take the cash, get in with E and drive to the green point on the quay: the "
        "arrow shows the way.",
        ["Enemy", "Enemy", "Vehicle", "CarPoint"],
        [
            c.start(10, [158.0, 0.0, 104.0], 80),
            c.enemy("Guard1", "guard10a", "rifle", [CAR[0] + 3.0, 0.0, CAR[2] + 5.0], 250, alert=["guard10b"]),
            c.enemy("Guard2", "guard10b", "pistol", [CAR[0] + 2.0, 0.0, CAR[2] - 6.0], 290, alert=["guard10a"]),
            c.detection("CarWatch", "guard10a", [CAR[0] - 6.0, 0.0, CAR[2]]),
            c.car("SUV", "Cars/SUV", CAR, 90, oid="car10"),
            delivery_point("Delivery", "point10", POINT),
            c.money("Cash1", [164.0, 0.0, 105.0]),
            c.money("Cash2", [170.0, 0.0, 107.0]),
            c.money("Cash3", [177.0, 0.0, 106.0]),
        ],
        objects=["point10"],
        car_arrows=True,
        pedestrians=False,
    )
