# Level 1, the tutorial: walk from the plaza across the avenue to the briefcase at the
# park's north gate. No traffic yet, so the first crossing is safe.
from . import common as c


def build():
    case = c.at("Park.North")
    return c.level(
        1,
        "A briefcase waits at the north gate of the park, across the avenue. Walk to the glowing marker "
        "(follow the yellow arrow over your head) and pick it up. Grab the cash on the way!",
        ["Briefcase"],
        [
            c.start(1, c.at("Spawn.Plaza"), 180),
            c.point("Goal", "goal1", case),
            c.briefcase("Briefcase", case),
            c.money("Cash1", c.at("Spawn.Plaza", dz=-12)),
            c.money("Cash2", c.at("Park.North", dz=8)),
        ],
        destination="goal1",
        traffic=False,
    )
