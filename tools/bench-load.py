#!/usr/bin/env python3
"""The gameplay scene's load (request to its first frame) against a baseline build.

    bench-load.py BENCH OUT.json [--baseline-bench OLD_BENCH] [--rounds N] [--level N]

BENCH and OLD_BENCH are gameplay_bench binaries; each round runs BM_LoadGameplayScene
(five loads, each in a fresh game) once in each, the two taking turns, so both see the same
load on a shared machine. Reported per binary: the medians over the rounds of the wall time
a load takes, of the CPU time of the loading thread, and (where the binary counts it) of
the CPU time of every thread of the process, the workers that build the city's triangle
trees included. Without --baseline-bench only BENCH is measured.
"""
import argparse
import json
import os
import statistics
import subprocess
import tempfile


def once(bench, level, env):
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        subprocess.run([bench, "--benchmark_filter=BM_LoadGameplayScene", "--level", str(level),
                        "--benchmark_format=json", f"--benchmark_out={out.name}", "--benchmark_out_format=json"],
                       env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        run = json.load(open(out.name))["benchmarks"][0]
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1, "s": 1e3}[run.get("time_unit", "ns")]
    return {"wall_ms": run["load_ms"], "thread_cpu_ms": run["cpu_time"] * scale, "all_cpu_ms": run.get("load_cpu_ms"),
            "objects": run.get("objects", 0)}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("bench")
    ap.add_argument("out")
    ap.add_argument("--baseline-bench", default=None)
    ap.add_argument("--rounds", type=int, default=7)
    ap.add_argument("--level", type=int, default=3)
    a = ap.parse_args()
    env = dict(os.environ, SDL_AUDIODRIVER="dummy", SDL_VIDEODRIVER="offscreen")
    benches = {"build": a.bench}
    if a.baseline_bench:
        benches["baseline"] = a.baseline_bench
    rounds = {k: [] for k in benches}
    for _ in range(a.rounds):
        for k, b in benches.items():
            rounds[k].append(once(b, a.level, env))
    out = {"level": a.level}
    for k, r in rounds.items():
        med = lambda key: statistics.median(x[key] for x in r) if all(x[key] is not None for x in r) else None
        out[k] = {"binary": benches[k], "rounds": len(r), "objects": r[0]["objects"], "wall_ms": med("wall_ms"),
                  "thread_cpu_ms": med("thread_cpu_ms"), "all_cpu_ms": med("all_cpu_ms"),
                  "wall_ms_all": [x["wall_ms"] for x in r]}
    with open(a.out, "w") as f:
        json.dump(out, f, indent=1)


if __name__ == "__main__":
    main()
