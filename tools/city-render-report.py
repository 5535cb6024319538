#!/usr/bin/env python3
# Turns two runs of BM_RenderFrame (the old city's and this one's) into
# docs/performance-city.md; see tools/city-render.sh.
import datetime
import json
import os
import re
import sys

BUDGET = 1.3  # the big city may draw at most this much of the old city's busiest place


def views(path):
    with open(path) as f:
        doc = json.load(f)
    out = {}
    for b in doc.get("benchmarks", []):
        m = re.search(r"view:(\d+)/quality:(\d+)", b["name"])
        if not m or b.get("error_occurred") or b.get("run_type") == "aggregate":
            continue
        label = b.get("label", b["name"]).rsplit(", quality", 1)[0]
        out[(int(m.group(1)), int(m.group(2)))] = (label, b)
    return out


def main():
    base, city, command = views(sys.argv[1]), views(sys.argv[2]), sys.argv[3]
    now = datetime.datetime.now().astimezone().strftime("%Y-%m-%d %H:%M %Z")
    load = os.getloadavg()[0] if hasattr(os, "getloadavg") else 0
    w = print
    w("# Drawing the big city")
    w("")
    w(f"Measured {now}, load average {load:.1f}: the old city (one district) and the city with its districts "
      "in one run, a frame at 1280x720 on software GL from each place. The budget: at any place the big city "
      f"draws at most {BUDGET} times the draw calls and the triangles of the old city's busiest place, at the "
      "same quality.")
    w("")
    w(f"Refresh with `{command}`.")
    w("")
    worst_all = True
    for q, name in ((0, "High"), (1, "Low")):
        old = [b for (v, qq), (_, b) in base.items() if qq == q]
        new = {v: (label, b) for (v, qq), (label, b) in city.items() if qq == q}
        if not old or not new:
            continue
        calls0 = max(b["draw_calls"] for b in old)
        tris0 = max(b["triangles"] for b in old)
        w(f"## {name}")
        w("")
        w(f"The old city's busiest place draws {calls0:.0f} calls and {tris0:.0f} triangles.")
        w("")
        w("| Place | Old city: calls / triangles | Big city: calls (scene / shadow) | Triangles | Calls against the busiest | Triangles against the busiest |")
        w("|---|---|---|---|---|---|")
        worst = None
        for v in sorted(new):
            label, b = new[v]
            o = base.get((v, q))
            was = f"{o[1]['draw_calls']:.0f} / {o[1]['triangles']:.0f}" if o else "—"
            rc, rt = b["draw_calls"] / calls0, b["triangles"] / tris0
            worst = max(worst or (0, ""), (max(rc, rt), label))
            w(f"| {label} | {was} | {b['draw_calls']:.0f} ({b['scene_draw_calls']:.0f} / {b['shadow_draw_calls']:.0f}) | "
              f"{b['triangles']:.0f} | {rc:.2f} | {rt:.2f} |")
        w("")
        ok = worst[0] <= BUDGET
        worst_all = worst_all and ok
        w(f"Worst place: {worst[1]}, {worst[0]:.2f} of the busiest old place (budget ≤ {BUDGET}): "
          f"{'**meets**' if ok else '**misses**'}.")
        w("")
    w("The places in the old city's run that lie outside it (a district's street) show what stood there then: "
      "the countryside. Far parts are switched to their stand-ins by game/city/DistanceCull as they are a few "
      "frames after the camera arrives; the shadow map takes only casters whose shadow reaches the view.")
    return worst_all


if __name__ == "__main__":
    main()
