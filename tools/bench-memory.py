#!/usr/bin/env python3
"""Peak resident size of the game binary, headless and windowed.

    bench-memory.py GAME OUT.json --baseline SCRIPT --play SCRIPT [--play SCRIPT ...]
                    [--window-seconds S] [--window-play SCRIPT] [--window-size WxH]

Each run gets a fresh data folder. The peak is the kernel's high-water mark of the child
(ru_maxrss from wait4), so it covers the whole run. Headless: the baseline script (start-up
to the main menu) and each playthrough script. Windowed: the real window loop on the
software GL (SDL's offscreen video driver over Mesa), left on the menus for S seconds and
then asked to close with SIGTERM (which SDL turns into a quit); and a playthrough script
played in the window, every frame drawn and shown (--window-play; the software renderer
makes this slow, so a smaller --window-size keeps the run short).
"""
import argparse
import json
import os
import shutil
import signal
import subprocess
import tempfile
import time


def run(cmd, env, seconds=None):
    data = tempfile.mkdtemp(prefix="qw-bench-mem-")
    try:
        full = cmd[:1] + ["--data-dir", data] + cmd[1:]
        start = time.monotonic()
        proc = subprocess.Popen(full, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if seconds is not None:
            try:
                proc.wait(timeout=seconds)
            except subprocess.TimeoutExpired:
                proc.send_signal(signal.SIGTERM)
        try:
            _, status, usage = os.wait4(proc.pid, 0)
        except ChildProcessError:
            status, usage = 0, None
        err = proc.stderr.read().decode(errors="replace") if proc.stderr else ""
        code = os.waitstatus_to_exitcode(status)
        return {
            "command": " ".join(os.path.basename(c) if i == 0 else c for i, c in enumerate(full) if c != data),
            "peak_kib": usage.ru_maxrss if usage else 0,
            "exit": code,
            "seconds": round(time.monotonic() - start, 2),
            "stderr_tail": err.strip().splitlines()[-3:],
        }
    finally:
        shutil.rmtree(data, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("game")
    ap.add_argument("out")
    ap.add_argument("--baseline", required=True)
    ap.add_argument("--play", action="append", default=[])
    ap.add_argument("--window-seconds", type=float, default=6.0)
    ap.add_argument("--window-play", default=None)
    ap.add_argument("--window-size", default="640x360")
    a = ap.parse_args()
    env = dict(os.environ)
    env.setdefault("SDL_AUDIODRIVER", "dummy")
    result = {"baseline": run([a.game, "--headless", "--seed", "1", "--script", a.baseline], env)}
    result["baseline"]["script"] = a.baseline
    result["play"] = []
    for s in a.play:
        r = run([a.game, "--headless", "--seed", "1", "--script", s], env)
        r["script"] = s
        result["play"].append(r)
    wenv = dict(env)
    wenv["SDL_VIDEODRIVER"] = "offscreen"
    result["windowed"] = run([a.game, "--seed", "1"], wenv, seconds=a.window_seconds)
    result["windowed"]["seconds_asked"] = a.window_seconds
    if a.window_play:
        r = run([a.game, "--seed", "1", "--size", a.window_size, "--script", a.window_play], wenv)
        r["script"] = a.window_play
        r["size"] = a.window_size
        result["windowed_play"] = r
    with open(a.out, "w") as f:
        json.dump(result, f, indent=1)


if __name__ == "__main__":
    main()
