# Level 6: three cars to park. Each car left on the delivery point at the lot's entrance is
# parked on the next bay a little later. No traffic.
from . import common as c


def build():
    bays = [c.point(f"Bay{k}", f"bay6_{k}", [x, 0, z], yaw) for k, (x, z, yaw) in enumerate(c.BAYS[:3])]
    return c.level(
        6,
        "Three cars stand on the street by the parking lot. Drive each one onto the green point at the "
        "lot's entrance and leave it there; the attendant parks it. Be quick: three cars, one minute.",
        ["CarPoint", "CarPoint", "CarPoint"],
        [
            c.start(6, c.at("Parking.Entrance", dx=6, dz=8), 270),
            c.car("Car1", "Cars/SUV", c.at("Parking.Entrance", dx=-12, dz=14), 90),
            c.car("Car2", "Cars/YellowHatchback", c.at("Parking.Entrance", dx=-20, dz=14), 90),
            c.car("Car3", "Cars/GreyHatchback", c.at("Parking.Entrance", dx=12, dz=14), 270),
            c.car_point("Delivery", "point6", c.at("Parking.Entrance", dz=-4)),
            c.money("Cash1", c.at("Parking.Entrance", dx=2, dz=12)),
        ] + bays,
        objects=["point6"],
        car_arrows=True,
        traffic=False,
        extra_components=[{"type": "SetCarsinParking",
                           "cars": [{"template": "Cars/SUV"}, {"template": "Cars/BlueSedan"},
                                    {"template": "Cars/YellowHatchback"}, {"template": "Cars/GreyHatchback"}],
                           "carParkingPoints": [f"bay6_{k}" for k in range(3)]}],
    )
