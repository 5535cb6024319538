# Level 5: the jetpack. The finish line stands on the flat roof of Tower1, the 12 m block at
# the north end of the plaza; there is no way up but the air. The hero starts on the plaza's
# south side, picks up cash on the walk north, climbs straight up through a bundle that
# hangs over the launch spot, and lands on the roof by the last bundle.
from . import common as c

# Where the hero takes off: on the paving between the fountain (centre (144, 133), basin
# 5 m across each way, benches round it) and the tower's south face at z = 146.
LAUNCH = (150.0, 142.0)
# The tower's roof spans x 135-153, z 146-160 at 12.15 m.
ROOF_Y = c.ANCHORS["Roof.Tower1"][1]


def floating_money(name, pos):
    """A money pickup in mid-air with a second, wider grab zone beside the template's own:
    nobody hovers to the centimetre under a bundle they can only see from below."""
    o = c.money(name, pos)
    o["components"] = [{"type": "SphereShape", "isTrigger": True, "radius": 1.6, "center": [0, 0.6, 0]}]
    return o


def build():
    roof = c.at("Roof.Tower1")
    return c.level(
        5,
        "The finish line is on the roof of the tower at the north end of the plaza. Walk past the "
        "fountain and stand under the floating cash. Press J for the JETPACK, hold U to THRUST up, "
        "then push forward onto the roof.",
        ["FinishLine"],
        [
            c.start(5, c.at("Spawn.Plaza", dx=0, dz=-2), 0),
            c.point("Goal", "goal5", roof),
            # Across the roof, short of the marker: the run from the landing spot crosses it.
            c.finish_line("FinishLine", [144.0, ROOF_Y, 153.0], width=12),
            # On the walk, on the paving east of the fountain's benches.
            c.money("Cash1", [151.9, 0.0, 120.0]),
            # Hanging in the air over the launch spot: collected on the climb.
            floating_money("Cash2", [LAUNCH[0], 7.0, LAUNCH[1]]),
            # On the roof, in its south-east corner, where a climb from the plaza lands.
            c.money("Cash3", [150.0, ROOF_Y, 149.0]),
        ],
        destination="goal5",
    )
