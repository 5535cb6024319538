# Level 2: the first car. The hero starts on the plaza, follows a trail of cash to the blue
# sedan parked at the plaza's east side, takes it and drives it north off the plaza, across
# the dock road and along the quay to the delivery point facing the water. Traffic runs on
# the dock road, so the crossing wants a look both ways.
#
# The car stands on the plaza, out of the traffic's lanes, pointing the way out: straight
# north between the planted trees and the tower, into a gap of the kerb's lamp posts. The
# delivery point lies on the open middle of the quay, clear of the containers and cranes,
# long side along the quay so a car driving west along it rolls straight in.
from . import common as c

CAR = (180.0, 0.0, 122.0)
POINT = (140.0, 0.0, 185.0)


def delivery_point(name, oid, pos, yaw=0, size=(6, 3, 8)):
    """A delivery point as the vehicle levels draw it: the glowing pad on top of its white
    frame (so the pad, not the frame, is what shows), and four short posts with glowing caps
    at its corners that stand out on the quay from a distance. Only the trigger volume is
    solid; the pad and posts have no colliders, so nothing can snag on them."""
    o = c.car_point(name, oid, pos, yaw, size)
    hx, hz = size[0] / 2 + 0.2, size[2] / 2 + 0.2
    o["children"] = [
        {"name": "Frame", "transform": {"position": [0, 0.03, 0]},
         "components": [{"type": "MeshDrawer", "mesh": "box", "size": [size[0] + 0.4, 0.02, size[2] + 0.4],
                         "color": "#f4f4f4", "castShadows": False}]},
        {"name": "Pad", "transform": {"position": [0, 0.05, 0]},
         "components": [{"type": "MeshDrawer", "mesh": "box", "size": [size[0], 0.02, size[2]], "color": "#2fd3c4",
                         "emissive": [0.05, 0.3, 0.28, 1], "castShadows": False}]},
    ]
    for k, (x, z) in enumerate([(-hx, -hz), (hx, -hz), (-hx, hz), (hx, hz)]):
        o["children"].append(
            {"name": f"Post{k + 1}", "transform": {"position": [x, 0.5, z]},
             "components": [{"type": "MeshDrawer", "mesh": "cylinder", "size": [0.16, 1.0, 0.16], "color": "#f4f4f4"}],
             "children": [{"name": "Cap", "transform": {"position": [0, 0.55, 0]},
                           "components": [{"type": "MeshDrawer", "mesh": "sphere", "size": [0.3, 0.3, 0.3],
                                           "color": "#2fd3c4", "emissive": [0.1, 0.6, 0.55, 1], "castShadows": False}]}]})
    return o


def build():
    return c.level(
        2,
        "Follow the cash to the blue car, walk up to it and press E (ENTER CAR). Drive north across the "
        "dock road onto the quay and follow the arrow over the car to the glowing pad. Stop on it until "
        "the bar fills.",
        ["Vehicle", "CarPoint"],
        [
            c.start(2, (146.0, 0.0, 104.0), 90),
            c.car("BlueCar", "Cars/BlueSedan", CAR, 0, oid="car2"),
            delivery_point("Delivery", "point2", POINT, yaw=90),
            # A trail across the plaza to the car.
            c.money("Cash1", (156.0, 0.0, 106.1)),
            c.money("Cash2", (167.0, 0.0, 110.0)),
            c.money("Cash3", (176.0, 0.0, 118.2)),
        ],
        objects=["point2"],
        car_arrows=True,
    )
