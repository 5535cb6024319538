# Level 5: the jetpack. The briefcase lies on the roof of the tower north of the plaza.
from . import common as c


def build():
    roof = c.at("Roof.Tower1")
    return c.level(
        5,
        "The briefcase is on the roof of the tall tower at the north end of the plaza. Strap on the "
        "JETPACK (J), hold THRUST (U) to climb and steer onto the roof, then walk to the marker.",
        ["Briefcase"],
        [
            c.start(5, c.at("Spawn.Plaza", dz=20), 0),
            c.point("Goal", "goal5", roof),
            c.briefcase("Briefcase", roof),
            c.money("Cash1", c.at("Spawn.Plaza", dz=12)),
            c.money("Cash2", c.at("Roof.Tower1", dx=4)),
        ],
        destination="goal5",
    )
