# Level 6: three cars to park. A ship has left them on the quay across the street from the
# parking lot; each one driven onto the delivery point in the lot's gateway and left there
# is taken by the attendant, and a parked copy of it appears on the next bay. No
# traffic, so the street is free to cross; passers-by still walk the pavements.
#
# The street along z = 168 has one lane each way (z = 166.25 and 169.75) and pavements from
# z = 161 (the lot's hedge, with its 10 m gate at x 43-53) and up to z = 175, where the
# quay begins. The cars stand on the quay more than 6 m from the lanes, so the traffic
# drivers in them do not take them off along the street. A crash barrier stands on the
# north pavement at x 45-51: the ways across the street pass it on either side. A
# delivered car stands frozen on the point for 9 s before it goes, so the cars stand far
# enough apart that the next one arrives after it.
from . import common as c

GATE_X = c.ANCHORS["Parking.Entrance"][0]
# In the gateway, beside the attendant's booth: clear of the lamp post on the lot's middle
# aisle (x = 48, z = 152.5) and of the bays, whose parked cars reach z = 149.3.
POINT = (GATE_X, 0.0, 157.5)
POINT_SIZE = (6, 3, 7)
QUAY_Z = 178.5  # the containers stacked on the quay's west end reach x = 26


def parking_point(oid, pos, bay_ids, size=(6, 3, 8)):
    """The delivery point of the lot: the common delivery point carrying the lot's
    attendant, which puts a parked copy of each delivered car (by its colour) on the next
    of `bay_ids`. The attendant must sit on the point itself: the arriving car looks for it
    on the volume it drives into."""
    point = c.car_point("Delivery", oid, pos, 0, size)
    # The white frame is the larger box: lift the green pad above it so it shows.
    point["children"][0]["transform"]["position"] = [0, 0.07, 0]
    point["components"].append({
        "type": "SetCarsinParking",
        # By colour: black, blue, yellow, grey.
        "cars": [{"template": "Cars/SUV"}, {"template": "Cars/BlueSedan"},
                 {"template": "Cars/YellowHatchback"}, {"template": "Cars/GreyHatchback"}],
        "carParkingPoints": list(bay_ids),
    })
    return point


def build():
    # The three bays nearest the gate, the parked copies lifted like every placed car.
    bays = [c.point(f"Bay{k}", f"bay6_{k}", [x, c.CAR_LIFT, z], yaw) for k, (x, z, yaw) in enumerate(c.BAYS[:3])]
    return c.level(
        6,
        "Park the three cars from the quay across the street in the lot. Mind the red barrier! Walk "
        "up to a car, press E to get in, follow its arrow through the gate and stop on the green pad "
        "until the bar fills.",
        ["CarPoint", "CarPoint", "CarPoint"],
        [
            c.start(6, [GATE_X - 4, 0.0, 163.5], 0),
            # Nose to the street, in a row along the quay.
            c.car("Car1", "Cars/SUV", [38.0, 0.0, QUAY_Z], 180, "car6_1"),
            c.car("Car2", "Cars/YellowHatchback", [60.0, 0.0, QUAY_Z], 180, "car6_2"),
            c.car("Car3", "Cars/BlueSedan", [70.0, 0.0, QUAY_Z + 1.5], 180, "car6_3"),
            parking_point("point6", POINT, [b["id"] for b in bays], POINT_SIZE),
            # On the ways across to the cars.
            c.money("Cash1", [42.0, 0.0, 171.0]),
            c.money("Cash2", [54.5, 0.0, 170.0]),
            c.money("Cash3", [59.5, 0.0, 170.0]),
        ] + bays,
        objects=["point6"],
        car_arrows=True,
        traffic=False,
    )
