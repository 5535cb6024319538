#!/usr/bin/env python3
"""Start-up to the first frame of the main menu, headless, against a baseline build.

    bench-startup.py GAME OUT.json [--baseline-game OLD_GAME] [--runs N]

Each run gets a fresh data folder holding the consent, so the game goes straight to the
menus; the time is the wall clock from starting the process to its exit right after the
first frame that shows the main menu (tools/first-frame.script). The two binaries take
turns run by run, so both see the same load on a shared machine; the medians are
reported. Without --baseline-game only GAME is measured.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import tempfile
import time

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "first-frame.script")


def once(game, env):
    data = tempfile.mkdtemp(prefix="qw-bench-start-")
    try:
        start = time.monotonic()
        code = subprocess.call([game, "--headless", "--seed", "1", "--data-dir", data, "--script", SCRIPT], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return time.monotonic() - start, code
    finally:
        shutil.rmtree(data, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("game")
    ap.add_argument("out")
    ap.add_argument("--baseline-game", default=None)
    ap.add_argument("--runs", type=int, default=21)
    a = ap.parse_args()
    env = dict(os.environ, SDL_AUDIODRIVER="dummy", SDL_VIDEODRIVER="offscreen")
    games = {"game": a.game}
    if a.baseline_game:
        games["baseline"] = a.baseline_game
    times = {k: [] for k in games}
    exits = {k: 0 for k in games}
    once(a.game, env)  # the first start also fills the system's file cache
    for _ in range(a.runs):
        for k, g in games.items():
            t, code = once(g, env)
            times[k].append(t * 1000)
            exits[k] = exits[k] or code
    out = {k: {"median_ms": statistics.median(v), "min_ms": min(v), "max_ms": max(v), "runs": len(v),
               "exit": exits[k], "binary": games[k]} for k, v in times.items()}
    with open(a.out, "w") as f:
        json.dump(out, f, indent=1)


if __name__ == "__main__":
    main()
