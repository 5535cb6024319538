# Level 7: a briefcase in the west alley with two guards; one of them comes looking.
from . import common as c


def build():
    case = c.at("Alley.West", dz=10)
    return c.level(
        7,
        "Two guards watch a briefcase in the alley west of the park. One is already looking for you. "
        "Take both down, then grab the case.",
        ["Enemy", "Enemy", "Briefcase"],
        [
            c.start(7, c.at("Alley.West", dz=-36), 0),
            c.enemy("Guard1", "guard7a", "rifle", c.at("Alley.West", dz=4), 180, alert=["guard7b"], hunt=True),
            c.enemy("Guard2", "guard7b", "pistol", c.at("Alley.West", dx=2, dz=12), 180, alert=["guard7a"]),
            c.point("Goal", "goal7", case),
            c.briefcase("Briefcase", case),
            c.money("Cash1", c.at("Alley.West", dz=-20)),
        ],
        destination="goal7",
    )
