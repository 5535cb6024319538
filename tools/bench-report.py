#!/usr/bin/env python3
"""Turns the benchmark results of tools/bench-all.sh into docs/performance.md.

    bench-report.py RESULTS_DIR COMMAND > docs/performance.md

RESULTS_DIR holds gameplay.json, traffic.json, physics.json (Google Benchmark's JSON) and
memory.json (tools/bench-memory.py). Each figure stands next to its baseline from the same
run, as a ratio, with its budget where there is one.
"""
import datetime
import json
import os
import platform
import subprocess
import sys


def load(path):
    try:
        with open(path) as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def runs(doc, prefix):
    if not doc:
        return []
    return [b for b in doc.get("benchmarks", []) if b.get("name", "").startswith(prefix) and b.get("run_type", "iteration") == "iteration"]


def one(doc, prefix, key=None):
    """The run of that benchmark; with repetitions, the middle one by `key`."""
    r = runs(doc, prefix)
    if not r:
        return None
    if key and len(r) > 1 and all(key in b for b in r):
        r = sorted(r, key=lambda b: b[key])
    return r[len(r) // 2] if key else r[0]


def ranged(doc, prefix, key):
    vals = [b[key] for b in runs(doc, prefix) if key in b]
    return (min(vals), max(vals), len(vals)) if vals else None


def f(x, digits=2):
    if x is None:
        return "n/a"
    if isinstance(x, str):
        return x
    return f"{x:.{digits}f}"


def verdict(ok):
    if ok is None:
        return "not measured"
    return "holds" if ok else "**misses**"


def cpu_model():
    try:
        with open("/proc/cpuinfo") as fh:
            for line in fh:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown"


def carry_section(w, out_dir, traffic):
    """Far traffic carried along its lanes against every car on its wheels, in one run."""
    rows = []
    for n in (0, 50, 400):
        got = {}
        for c in (1, 0):
            bs = [one(load(os.path.join(out_dir, f"carry-{n}-{c}-{r}.json")), "BM_GameplayFrame") for r in (1, 2)]
            bs = [b for b in bs if b]
            if bs:
                got[c] = {k: sum(b[k] for b in bs) / len(bs)
                          for k in ("frame_ms", "physics_world_ms", "frame_over_bare", "cars_carried", "cars")}
        if 0 in got and 1 in got:
            rows.append((n, got[1], got[0]))
    watched = [(b, next((o for o in runs(traffic, "BM_TrafficFrame/")
                         if o.get("agents") == b.get("agents")), None))
               for b in runs(traffic, "BM_TrafficFrameWatched/")]
    if not rows and not watched:
        return
    w("## Far traffic carried along its lanes")
    w("")
    w("Traffic cars beyond 80 m of every camera and of the player and out of every camera's view (with a margin), "
      "or beyond 220 m anywhere, are carried along their lanes (kinematic, no wheel rays) and roll on their wheels "
      "again within 65 m or as a view nears them. Against `--carry 0` (every car on its wheels, as before), "
      "each the mean of two rounds taken in turn:")
    w("")
    if rows:
        w("| Level 3 with | Cars | Carried (mean) | Frame ms carried / on wheels | Ratio | Physics world ms carried / on wheels | Ratio | Frame / bare, carried / on wheels |")
        w("|---|---|---|---|---|---|---|---|")
        for n, on, off in rows:
            name = "its own population" if n == 0 else f"at least {n} cars"
            w(f"| {name} | {on['cars']:.0f} | {on['cars_carried']:.1f} | {f(on['frame_ms'], 3)} / {f(off['frame_ms'], 3)} | "
              f"{f(on['frame_ms'] / off['frame_ms'])} | {f(on['physics_world_ms'], 3)} / {f(off['physics_world_ms'], 3)} | "
              f"{f(on['physics_world_ms'] / off['physics_world_ms'])} | {f(on['frame_over_bare'])} / {f(off['frame_over_bare'])} |")
        w("")
        w("The bare world follows the game's bodies: a carried car's copy is kinematic too and its wheels cast no rays, "
          "so the bare step gets cheaper with the game's and frame / bare rises: the part left is the AI and game logic, "
          "which carrying keeps.")
        w("")
    if watched:
        w("traffic_bench's district with a player's camera in its middle (BM_TrafficFrameWatched) against the same "
          "district without a camera, where every car rolls on its wheels (BM_TrafficFrame):")
        w("")
        w("| District | Carried (mean) | ms per frame watched / no camera | Ratio |")
        w("|---|---|---|---|")
        for b, o in watched:
            if not o:
                continue
            w(f"| {b.get('label', '')} | {b.get('cars_carried', 0):.1f} | {f(b['ms_per_frame'], 3)} / {f(o['ms_per_frame'], 3)} | "
              f"{f(b['ms_per_frame'] / o['ms_per_frame'])} |")
        w("")


def main():
    out_dir, command = sys.argv[1], sys.argv[2]
    gameplay = load(os.path.join(out_dir, "gameplay.json"))
    traffic = load(os.path.join(out_dir, "traffic.json"))
    physics = load(os.path.join(out_dir, "physics.json"))
    memory = load(os.path.join(out_dir, "memory.json"))
    startup = load(os.path.join(out_dir, "startup.json"))
    loads = load(os.path.join(out_dir, "load.json"))
    window_fps = load(os.path.join(out_dir, "window-fps.json"))
    lines = []
    w = lines.append
    now = datetime.datetime.now().astimezone().strftime("%Y-%m-%d %H:%M %Z")
    load_avg = os.getloadavg()[0] if hasattr(os, "getloadavg") else 0
    w("# Performance")
    w("")
    w(f"Measured {now} on {os.cpu_count()} logical CPUs ({cpu_model()}), load average "
      f"{load_avg:.1f} at the end of the run (the machine is shared, so every figure is set against a "
      "baseline measured in the same run; the ratios are what to compare across runs).")
    w("")
    w(f"Refresh with `{command}`.")
    w("")

    # ---- gameplay frame ----
    frame = one(gameplay, "BM_GameplayFrame", "frame_over_bare")
    split = one(gameplay, "BM_GameplaySplit", "frame_ms")
    rounds = ranged(gameplay, "BM_GameplayFrame", "frame_over_bare")
    w("## Gameplay frame, headless, one core")
    w("")
    if frame:
        c = frame
        survey = sorted({int(k.split("_")[1]) for k in c if k.startswith("survey_")})
        if survey:
            w(f"Scene: {c.get('label', '')}, the busiest of its {len(survey)} levels. Each level was started in a fresh "
              "game as a player starts it (tutorial pages turned, mission statement confirmed) and played until its "
              "spawners had filled the streets; what each had about then:")
            w("")
            w("| Level | Traffic cars | Pedestrians | Enemies | Spawners aim for (cars / pedestrians) |")
            w("|---|---|---|---|---|")
            for n in survey:
                k = f"survey_{n}_"
                mark = " (measured)" if n == int(c.get("level", 0)) else ""
                w(f"| {n}{mark} | {c[k + 'cars']:.0f} | {c[k + 'pedestrians']:.0f} | {c[k + 'enemies']:.0f} | "
                  f"{c[k + 'spawner_cars']:.0f} / {c[k + 'spawner_pedestrians']:.0f} |")
            w("")
        else:
            w(f"Scene: {c.get('label', '')} (chosen with --level).")
            w("")
        extra = (c["cars"] - c["scene_cars"]) + (c["pedestrians"] - c["scene_pedestrians"]) + (c["enemies"] - c["scene_enemies"])
        own = ("all of it the level's own, after "
               f"{c.get('played_s', 0):.1f} s of play" if extra <= 0 else
               f"of which the level's own {c['scene_cars']:.0f} cars, {c['scene_pedestrians']:.0f} pedestrians and "
               f"{c['scene_enemies']:.0f} enemies; the rest added for the benchmark"
               + (" on a district of its own" if c.get("district") else " on the level's roads"))
        w(f"Population measured: {c['cars']:.0f} traffic cars, {c['pedestrians']:.0f} pedestrians, {c['enemies']:.0f} enemies "
          f"({own}), among {c['scene_objects']:.0f} objects. Physics world: {c['bodies']:.0f} Bullet objects "
          f"({c['moving_bodies']:.0f} moving), {c['vehicles']:.0f} raycast vehicles with {c['wheels']:.0f} wheels; "
          f"{c['fixed_steps_per_frame']:.3f} fixed steps per 1/60 s frame. The bare world is made again (untimed) "
          f"whenever the game's world gains or loses objects (cars going back to a spawner's pool and coming out "
          f"again): {c.get('bare_rebuilds', 0):.0f} times in this run.")
        w("")
        ratio = c["frame_over_bare"]
        rt = c["realtime_x"]
        w("| Figure | Value | Baseline (same run) | Ratio | Budget | Verdict |")
        w("|---|---|---|---|---|---|")
        pw = c['physics_world_over_bare']
        w(f"| Whole frame | {f(c['frame_ms'], 3)} ms | bare Bullet world, same bodies and pairs: {f(c['bare_physics_ms'], 3)} ms | "
          f"{f(ratio)} | ≤ 1.3 | {verdict(ratio <= 1.3)} |")
        w(f"| Physics world step (engine layer + Bullet) | {f(c['physics_world_ms'], 3)} ms | bare: {f(c['bare_physics_ms'], 3)} ms | "
          f"{f(pw)} | ≤ 1.05 | {verdict(pw <= 1.05)} |")
        w(f"| Headless speed | {f(rt, 1)}x real time | real time (16.67 ms a frame) | {f(rt, 1)} | ≥ 30 | {verdict(rt >= 30)} |")
        w("")
        if rounds and rounds[2] > 1:
            w(f"The middle of {rounds[2]} rounds (by frame / bare physics), each on the same game carrying on, "
              "so the traffic moves on from round to round:")
            w("")
            w("| Round | Whole frame ms | of it outside the physics world ms | Bare physics ms | Ratio |")
            w("|---|---|---|---|---|")
            for i, b in enumerate(runs(gameplay, "BM_GameplayFrame"), 1):
                w(f"| {i} | {f(b['frame_ms'], 3)} | {f(b['frame_ms'] - b['physics_world_ms'], 3)} | "
                  f"{f(b['bare_physics_ms'], 3)} | {f(b['frame_over_bare'])} |")
            w("")
        if split:
            s = split
            w("Split of the frame (per-component timing on, which itself costs "
              f"{f(100 * (s['frame_ms'] / c['frame_ms'] - 1), 0)} % more):")
            w("")
            w("| Part | ms per frame | Share |")
            w("|---|---|---|")
            w(f"| Physics (physics world step, OnPhysicsStep of wheels and anti-roll bars) | {f(s['physics_ms'], 3)} | {f(s['physics_%'], 1)} % |")
            w(f"| AI (traffic agents, spawners, enemies, game pedestrians) | {f(s['ai_ms'], 3)} | {f(s['ai_%'], 1)} % |")
            w(f"| Game logic (everything else) | {f(s['logic_ms'], 3)} | {f(s['logic_%'], 1)} % |")
            w("")
            w(f"Dearest component calls: {s.get('label', '')}.")
            w("")
        bare_rt = (1000 / 60) / c["bare_physics_ms"] if c["bare_physics_ms"] > 0 else 0
        w("The bare world asks Bullet about the same pairs as the game's: its objects carry the game's tags and "
          "the game's own pair rules filter them (no trigger against its own body, ride-along sensors not "
          "against the city, the layer matrix), and its cars' suspension rays skip their own chassis and "
          "volumes without contact response, as the game's wheels do.")
        w("")
        if ratio > 1.3 or rt < 30 or pw > 1.05:
            w("Where the budgets miss:")
            w("")
            if pw > 1.05:
                w(f"- the physics world's step is {f(pw)} times the bare one against 1.05, "
                  f"{f(100 * (pw / 1.05 - 1), 0)} % over: the engine's own work around Bullet's step is that "
                  "excess: each wheel's read-back of its contact into the game's components, placing every moving "
                  "body's transform and its ride-along volumes, the velocity integration with its sweep for fast "
                  "bodies, picking up hand-made changes over every collider, and the trigger and contact "
                  "bookkeeping. The suspension rays themselves walk the broadphase once per car, not once per "
                  "wheel, and cost less than Bullet's own; their tests against the city's meshes take longer in "
                  "the game's step than the same tests in the bare step that follows it on the same meshes.")
            if ratio > 1.3:
                w(f"- frame / bare physics is {f(ratio)} against 1.3, {f(100 * (ratio / 1.3 - 1), 0)} % over. The "
                  f"engine's physics step costs {f(pw)} times the bare one; the rest of the excess "
                  "is the AI and the game logic on top (see the split), which alone cost "
                  f"{f((c['frame_ms'] - c['physics_world_ms']) / c['bare_physics_ms'])} times the bare step; "
                  "the traffic AI's own physics queries (a ray ahead of each car every fourth step, the camera's and "
                  "the characters' rays) are in that part, and the bare world makes none of them. That part stays "
                  "about the same from round to round while the bare step's cost moves with the state of the traffic "
                  "(see the rounds), so the ratio follows the streets more than the game's own cost.")
            if rt < 30:
                w(f"- {f(rt, 1)}x real time against 30x, {f(100 * (1 - rt / 30), 0)} % short. Bare Bullet alone, "
                  f"with the same bodies, runs at {f(bare_rt, 1)}x: at this population "
                  + ("even the bare physics cannot meet the budget on this machine."
                     if bare_rt < 30 else "physics leaves room, the rest of the frame uses it up."))
            w("")
        phases = [(k[len('phase_'):-3], v) for k, v in c.items() if k.startswith("phase_") and k.endswith("_ms")]
        if phases:
            w("Engine phases (ms per frame): " + ", ".join(f"{n} {v:.3f}" for n, v in phases if v >= 0.0005) + ".")
            w("")
    else:
        w("Not measured (gameplay_bench did not run).")
        w("")

    carry_section(w, out_dir, traffic)

    # ---- scaling ----
    w("## Scaling with the population")
    w("")
    scale = sorted(runs(traffic, "BM_TrafficFrame/"), key=lambda b: b.get("agents", 0))
    if scale:
        per = [b["us_per_agent"] for b in scale]
        base = per[0]
        w("| Cars + pedestrians | Agents | ms per frame | µs per agent | Against the smallest | "
          "of it physics world µs | of it the rest µs |")
        w("|---|---|---|---|---|---|---|")
        phys = [b["us_per_agent"] * b["physics_share_%"] / 100 for b in scale]
        for b, p in zip(scale, phys):
            w(f"| {b.get('label', b['name'])} | {b['agents']:.0f} | {f(b['ms_per_frame'], 3)} | {f(b['us_per_agent'], 2)} | "
              f"{f(b['us_per_agent'] / base)} | {f(p, 2)} | {f(b['us_per_agent'] - p, 2)} |")
        spread = max(per) / min(per) - 1
        pspread = max(phys) / min(phys) - 1 if min(phys) > 0 else 0
        w("")
        w(f"Cost per agent: largest over smallest is {f(100 * spread, 0)} % apart (budget: flat within 20 %): "
          f"{verdict(spread <= 0.20)}. The physics world's own part per agent spreads {f(100 * pspread, 0)} %.")
        w("")
        parts = sorted(runs(traffic, "BM_TrafficSplit"), key=lambda b: b.get("agents", 0))
        if len(parts) >= 2:
            lo, hi = parts[0], parts[-1]
            keys = sorted({k for b in parts for k in b if k.startswith("us_")}, key=lambda k: -hi.get(k, 0))
            w(f"Where the time per agent goes, smallest and largest population (µs per agent and frame; every "
              "component call timed by type, the physics world's step as a whole). A part with no algorithmic "
              "growth left still costs more per agent at the larger size when its data no longer fits the caches:")
            w("")
            w(f"| Part | {lo.get('label', '')} | {hi.get('label', '')} | Growth |")
            w("|---|---|---|---|")
            for k in keys:
                a, b = lo.get(k, 0), hi.get(k, 0)
                w(f"| {k[3:]} | {f(a, 3)} | {f(b, 3)} | {f(b / a) if a > 0 else 'n/a'} |")
            w("")
        if spread > 0.20:
            big = parts[-1] if len(parts) >= 2 else {}
            bar = ""
            if len(parts) >= 2 and parts[0].get("ns_call_AntiRollBar.OnPhysicsStep") and big.get("ns_call_AntiRollBar.OnPhysicsStep"):
                bar = (f" The anti-roll bar, which reads two wheels and pushes the body once, costs "
                       f"{f(parts[0]['ns_call_AntiRollBar.OnPhysicsStep'], 0)} ns a call in the small district and "
                       f"{f(big['ns_call_AntiRollBar.OnPhysicsStep'], 0)} ns in the large one: the same work, only "
                       "further from the core.")
            w("Where it misses: no part searches all agents any more (the agents' grid answers the traffic's "
              "neighbour queries, the physics broadphase the rest, and a car looks at about as many neighbours in "
              "the large district as in the small one). What still grows is the cost of reaching memory: the "
              f"largest district holds {big.get('objects', 0):.0f} live objects, each with its components, scattered "
              "over the heap, far more than a core's 512 KiB second-level cache holds, so every component call, "
              "handle and transform walk misses it more often; Bullet's step grows the same way." + bar +
              " The population of a real level (the gameplay table) is far below the size where this begins.")
            w("")
    else:
        w("Not measured.")
        w("")

    # ---- loading ----
    w("## Loading, request to first frame")
    w("")
    lg, lm = one(gameplay, "BM_LoadGameplayScene"), one(gameplay, "BM_LoadMenuScene")
    if lg or lm:
        w("| Scene | ms | Against the menu scene |")
        w("|---|---|---|")
        menu = lm["load_ms"] if lm and "load_ms" in lm else None
        for b in (lg, lm):
            if not b:
                continue
            if b.get("error_occurred"):
                w(f"| {b.get('label', b['name'])} | failed: {b.get('error_message', '')} | — |")
                continue
            w(f"| {b.get('label', b['name'])} ({b.get('objects', 0):.0f} objects) | {f(b['load_ms'], 1)} | "
              f"{f(b['load_ms'] / menu) if menu else 'n/a'} |")
        w("")
        w("A fresh game each time (templates not yet cached); the switch happens at the end of the "
          "requesting frame and the scene's first frame follows.")
        w("")
    if loads:
        w(f"The gameplay scene (level {loads['level']}) against the baseline build, in turns, each round five loads "
          "in a fresh process (tools/bench-load.py; median of the rounds):")
        w("")
        w("| Build | Objects | Wall ms | CPU ms, loading thread | CPU ms, every thread |")
        w("|---|---|---|---|---|")
        for k in ("build", "baseline"):
            b = loads.get(k)
            if b:
                name = "this one" if k == "build" else f"baseline (`{b['binary']}`)"
                w(f"| {name} | {b['objects']:.0f} | {f(b['wall_ms'], 1)} | {f(b['thread_cpu_ms'], 1)} | "
                  f"{f(b['all_cpu_ms'], 1) if b.get('all_cpu_ms') is not None else 'not counted'} |")
        w("")
        base = loads.get("baseline")
        if base:
            r = loads["build"]["wall_ms"] / base["wall_ms"]
            rc = loads["build"]["thread_cpu_ms"] / base["thread_cpu_ms"]
            w(f"This build over the baseline: wall {f(r)}, CPU of the loading thread {f(rc)} (budget ≤ 2): "
              f"{verdict(r <= 2)}. The city's triangle trees are built on worker threads while the rest of the "
              "city is made, so the CPU of every thread is the fuller cost.")
            w("")

    # ---- start-up ----
    if startup:
        w("## Start-up to the first frame of the main menu")
        w("")
        g = startup["game"]
        b = startup.get("baseline")
        w("| Build | Median ms | Fastest / slowest ms | Runs | Exit |")
        w("|---|---|---|---|---|")
        w(f"| this one | {f(g['median_ms'], 1)} | {f(g['min_ms'], 1)} / {f(g['max_ms'], 1)} | {g['runs']} | {g['exit']} |")
        if b:
            w(f"| baseline (`{b['binary']}`) | {f(b['median_ms'], 1)} | {f(b['min_ms'], 1)} / {f(b['max_ms'], 1)} | {b['runs']} | {b['exit']} |")
        w("")
        w("From starting the process, headless with the consent stored, to its exit after the first frame that shows "
          "the main menu (`tools/first-frame.script`); the two builds take turns run by run.")
        if b and b["median_ms"] > 0:
            r = g["median_ms"] / b["median_ms"]
            w(f"This build over the baseline: {f(r)} (budget ≤ 0.6): {verdict(r <= 0.6)}.")
        w("")

    # ---- memory ----
    w("## Memory: peak resident size of the game binary")
    w("")
    if memory:
        base = memory["baseline"]["peak_kib"] or 1
        w("| Run | Peak (MiB) | Against start-up to the menu | Exit |")
        w("|---|---|---|---|")
        def row(name, r):
            w(f"| {name} | {f(r['peak_kib'] / 1024, 1)} | {f(r['peak_kib'] / base)} | {r['exit']} |")
        row(f"headless, `{memory['baseline']['script']}` (baseline)", memory["baseline"])
        for r in memory["play"]:
            row(f"headless, `{r['script']}`", r)
        win = memory.get("windowed")
        if win:
            row(f"windowed on software GL, menus for {win['seconds_asked']:.0f} s", win)
        wplay = memory.get("windowed_play")
        if wplay:
            row(f"windowed on software GL at {wplay['size']}, `{wplay['script']}` ({wplay['seconds']:.0f} s)", wplay)
        w("")
        short = [r for r in memory["play"] if r["exit"] != 0]
        w("Peaks from the kernel's high-water mark (ru_maxrss) of each run. The windowed runs use a real "
          "window on SDL's offscreen driver: one sits on the menus in the live loop and is closed with SIGTERM, "
          "the other plays a script in the window with every frame drawn and shown.")
        if short:
            w("")
            w(f"{len(short)} of {len(memory['play'])} playthrough scripts stopped at a failing check, so they cover "
              "less than a playthrough: " + "; ".join(f"`{os.path.basename(r['script'])}` after {r['seconds']} s "
              f"({(r['stderr_tail'] or ['?'])[-1].split(': ', 1)[-1][:90]})" for r in short[:3]) +
              ("; ..." if len(short) > 3 else "") + ".")
        w("")

    # ---- soak ----
    soak_file = os.path.join(out_dir, "soak.txt")
    if os.path.exists(soak_file):
        line = next((l.strip() for l in open(soak_file) if l.startswith("soak: ")), "")
        w("## Soak: half an hour of game time in the city")
        w("")
        w("`tools/soak.sh` (headless, seed 1): laps of levels 2 and 4 with the traffic running, a drive, walks, "
          "restarts and trips home to the menus. Budget: resident size within 5 % of its warm-up peak after "
          "the warm-up, no error line in the log.")
        w("")
        w(f"    {line[len('soak: '):] if line else 'no summary: the soak did not finish'}")
        w("")

    # ---- rendering ----
    w("## Rendering at 1280x720, software GL (Mesa llvmpipe)")
    w("")
    w("The big city against the old single district, place by place: [performance-city.md](performance-city.md) "
      "(`tools/city-render.sh`).")
    w("")
    rend = []
    for b in runs(gameplay, "BM_RenderFrame"):  # one row per view: the middle round by time
        if b["name"] not in [r["name"] for r in rend]:
            rend.append(one(gameplay, b["name"], "render_ms") if "render_ms" in b else b)
    if rend:
        w("| View | ms per frame | Against the 60 fps budget (16.7 ms) | Draw calls (scene / shadow) | Triangles | Visible / culled |")
        w("|---|---|---|---|---|---|")
        for b in rend:
            if b.get("error_occurred"):
                w(f"| {b['name']} | failed: {b.get('error_message', '')} | | | | |")
                continue
            w(f"| {b.get('label', b['name'])} | {f(b['render_ms'], 1)} | {f(b['over_60fps_budget'])} | "
              f"{b['draw_calls']:.0f} ({b['scene_draw_calls']:.0f} / {b['shadow_draw_calls']:.0f}) | {b['triangles']:.0f} | "
              f"{b['visible']:.0f} / {b['culled']:.0f} |")
        w("")
    levels = sorted({int(k.split("_")[1]) for k in (frame or {}) if k.startswith("survey_") and k.endswith("_render_ms")})
    if levels:
        w("Each level as its main camera sees it a few seconds after the start (from the level survey above):")
        w("")
        w("| Level | High ms per frame | Against the 60 fps budget (16.7 ms) | Draw calls (scene / shadow) | Triangles | "
          "Low ms per frame | Low against High (budget ≤ 0.35) | Low triangles (budget about 120k) |")
        w("|---|---|---|---|---|---|---|---|")
        worst = 0
        over = []
        for n in levels:
            k = f"survey_{n}_"
            if frame[k + "render_ms"] < 0:
                w(f"| {n} | no software GL | | | | | | |")
                continue
            low = frame.get(k + "low_render_ms", -1)
            lowr = low / frame[k + "render_ms"] if low > 0 and frame[k + "render_ms"] > 0 else 0
            worst = max(worst, lowr)
            if lowr > 0.35:
                over.append((n, lowr, frame[k + "triangles"]))
            w(f"| {n} | {f(frame[k + 'render_ms'], 1)} | {f(frame[k + 'render_ms'] / (1000 / 60))} | "
              f"{frame[k + 'draw_calls']:.0f} ({frame[k + 'scene_draw_calls']:.0f} / {frame[k + 'shadow_draw_calls']:.0f}) | "
              f"{frame[k + 'triangles']:.0f} | {f(low, 1)} | {f(lowr)} | {frame.get(k + 'low_triangles', 0):.0f} |")
        w("")
        if worst:
            w(f"High is today's picture (4x multisampling, a 2048 shadow map, every prop); Low is what Auto takes on "
              f"a software rasteriser. The largest Low / High ratio above is {f(worst)} (budget ≤ 0.35): "
              f"{verdict(worst <= 0.35)}. Each level's two frames are measured in turn, three rounds of three "
              f"frames each, in the same run, each frame read back as a picture.")
            w("")
        if over:
            names = ", ".join(f"level {n} ({f(r)}, {t / 1000:.0f}k triangles at High)" for n, r, t in over)
            w(f"Over the budget: {names}; {len(levels) - len(over)} of {len(levels)} levels hold. These are the views "
              f"with the least geometry, where what a frame costs whatever it shows weighs most at Low: the sky over "
              f"every empty pixel, the HUD's blended panels, the shadow map's own pass before the scene can use it, "
              f"the clears, and the picture's read-back.")
            w("")
    if rend or levels:
        w("Software rasterising on the CPU: the time says little about a phone's GPU; the draw calls do.")
        w("")

    if window_fps:
        w(f"The live window on an X display ({window_fps['display']}, Xvfb, Mesa's software GL), "
          f"`{window_fps['script']}` played in a {window_fps['size']} window with every frame drawn and shown, on "
          f"{window_fps['cores']} cores (shared with other work):")
        w("")
        w("| Quality | Frames | Median ms (fps) | 95th percentile ms (fps) | Exit |")
        w("|---|---|---|---|---|")
        for r in window_fps["runs"]:
            if not r.get("frames"):
                w(f"| {r['quality']} | none | | | {r['exit']} |")
                continue
            w(f"| {r['quality']} | {r['frames']} | {f(r['median_ms'], 1)} ({f(r['median_fps'], 1)}) | "
              f"{f(r['p95_ms'], 1)} ({f(r['p95_fps'], 1)}) | {r['exit']} |")
        w("")

    # ---- physics layer ----
    layer = one(physics, "BM_LayerOverBare")
    if layer:
        w("## Physics layer over bare Bullet (500 boxes on 2,000 statics)")
        w("")
        w(f"Engine layer {f(layer['layer_ms'], 1)} ms, bare {f(layer['bare_ms'], 1)} ms per 250 steps: ratio "
          f"{f(layer['ratio'])} (goal ≤ 1.1): {verdict(layer['ratio'] <= 1.1)}.")
        w("")
    print("\n".join(lines))


if __name__ == "__main__":
    main()
