#!/usr/bin/env python3
"""The live window's frame rate on an X display (Xvfb works): a playthrough played in a
real 1280x720 window, every frame drawn and shown, at each graphics quality asked for.

    bench-window-fps.py GAME OUT.json --display :95 [--script SCRIPT] [--quality low ...]

The game writes the wall-clock time between shown frames (QUELLWICK_FRAME_TIMES); the
median and the 95th percentile of those are reported, with the machine's core count.
"""
import argparse
import json
import os
import shutil
import subprocess
import tempfile


def measure(game, display, script, quality, size):
    data = tempfile.mkdtemp(prefix="qw-bench-fps-")
    times = os.path.join(data, "frames.txt")
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy", QUELLWICK_FRAME_TIMES=times)
    env.pop("SDL_VIDEODRIVER", None)
    code = subprocess.call([game, "--seed", "1", "--quality", quality, "--size", size, "--data-dir", data,
                            "--script", script], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        with open(times) as f:
            t = sorted(float(x) for x in f if x.strip())
    except OSError:
        t = []
    shutil.rmtree(data, ignore_errors=True)
    if not t:
        return {"quality": quality, "exit": code, "frames": 0}
    med, p95 = t[len(t) // 2], t[min(len(t) - 1, int(len(t) * 0.95))]
    return {"quality": quality, "exit": code, "frames": len(t), "median_ms": med * 1000, "p95_ms": p95 * 1000,
            "median_fps": 1 / med, "p95_fps": 1 / p95}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("game")
    ap.add_argument("out")
    ap.add_argument("--display", required=True)
    ap.add_argument("--script", default="tests/e2e/playthrough/level03.script")
    ap.add_argument("--quality", action="append", default=[])
    ap.add_argument("--size", default="1280x720")
    a = ap.parse_args()
    runs = [measure(a.game, a.display, a.script, q, a.size) for q in (a.quality or ["low"])]
    with open(a.out, "w") as f:
        json.dump({"script": a.script, "size": a.size, "cores": os.cpu_count(), "display": a.display, "runs": runs}, f,
                  indent=1)


if __name__ == "__main__":
    main()
