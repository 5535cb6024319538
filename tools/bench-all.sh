#!/usr/bin/env bash
# Runs the game's benchmarks and writes docs/performance.md: the gameplay frame against a
# bare Bullet world, scaling with the population, scene loading, peak memory of the game
# binary headless and windowed, a rendered frame with its draw calls, and the soak.
#
#   tools/bench-all.sh [BUILD_DIR]        (default: build/ in the source tree)
#
# Settings (environment):
#   QW_BENCH_SCENE=Gameplay QW_BENCH_LEVEL=0   the scene and level of the gameplay frame
#                                              (0: the busiest, found by playing each level)
#   QW_BENCH_CARS=0 QW_BENCH_WALKERS=0 QW_BENCH_ENEMIES=0   raise its population to at least
#                                              this many (0: the level's own)
#   QW_BENCH_PLAY="tests/e2e/playthrough/*.script"   the playthroughs measured for memory (the
#                                              real levels on the real content)
#   QW_BENCH_WINDOW_PLAY=tests/e2e/playthrough/episode.script   the playthrough also played in
#                                              a window on software GL ("" skips it: it takes
#                                              minutes), at QW_BENCH_WINDOW_SIZE=640x360
#   QW_BENCH_CARRY_LEVEL=3   the level on which carrying far traffic is set against none
#   QW_BENCH_OUT=DIR   keeps the JSON results there (default: a temporary folder)
#   QW_BENCH_DISPLAY=:N   an X display (Xvfb) for the live window's frame rate on level 3
#                                              at Low and High (tools/bench-window-fps.py)
#   QW_BENCH_STARTUP_BASELINE=GAME   a quellwick binary of an earlier build to measure the
#                                              start-up against (tools/bench-startup.py)
#   QW_BENCH_LOAD_BASELINE=BENCH   a gameplay_bench binary of an earlier build to measure the
#                                              gameplay scene's load against (tools/bench-load.py)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
scene=${QW_BENCH_SCENE:-Gameplay}
level=${QW_BENCH_LEVEL:-0}
cars=${QW_BENCH_CARS:-0}
walkers=${QW_BENCH_WALKERS:-0}
enemies=${QW_BENCH_ENEMIES:-0}
play=${QW_BENCH_PLAY:-"tests/e2e/playthrough/*.script"}  # relative to the source tree
window_play=${QW_BENCH_WINDOW_PLAY-tests/e2e/playthrough/episode.script}
window_size=${QW_BENCH_WINDOW_SIZE:-640x360}
out=${QW_BENCH_OUT:-}
if [[ -z $out ]]; then
  out=$(mktemp -d -t qw-bench-XXXXXX)
  trap 'rm -rf "$out"' EXIT
fi
mkdir -p "$out"

echo "== building (Release) in $build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQW_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target gameplay_bench traffic_bench physics_bench quellwick

export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen
bench() {  # name binary [args...]
  local name=$1 bin=$2
  shift 2
  echo "== $name"
  "$build/bench/$bin" --benchmark_format=json --benchmark_out_format=json --benchmark_out="$out/$name.json" "$@" >/dev/null
}
# Three rounds of each: the report takes the middle one and shows the spread.
bench gameplay gameplay_bench --scene "$scene" --level "$level" --cars "$cars" --walkers "$walkers" --enemies "$enemies" \
  --benchmark_repetitions=3
echo "== gameplay scene load"
load_args=()
[[ -n ${QW_BENCH_LOAD_BASELINE:-} ]] && load_args=(--baseline-bench "$QW_BENCH_LOAD_BASELINE")
python3 "$root/tools/bench-load.py" "$build/bench/gameplay_bench" "$out/load.json" "${load_args[@]}"
bench traffic traffic_bench --benchmark_filter='BM_Traffic(Frame|Split)'
bench physics physics_bench --benchmark_filter='BM_LayerOverBare'
# Far traffic carried along its lanes against every car on its wheels (--carry 0), on level
# QW_BENCH_CARRY_LEVEL (default 3) with its own population and with at least 50 and 400
# cars; two rounds, the two ways in turn.
carry_level=${QW_BENCH_CARRY_LEVEL:-3}
for round in 1 2; do
  for n in 0 50 400; do
    for c in 1 0; do
      bench "carry-$n-$c-$round" gameplay_bench --scene "$scene" --level "$carry_level" --cars "$n" --carry "$c" \
        --benchmark_filter='BM_GameplayFrame'
    done
  done
done

echo "== memory"
play_args=()
for s in $(cd "$root" && echo $play); do play_args+=(--play "$s"); done
[[ -n $window_play ]] && play_args+=(--window-play "$window_play" --window-size "$window_size")
(cd "$root" && python3 tools/bench-memory.py "$build/app/quellwick" "$out/memory.json" \
  --baseline tests/e2e/boot.script "${play_args[@]}")

echo "== start-up"
startup_args=()
[[ -n ${QW_BENCH_STARTUP_BASELINE:-} ]] && startup_args=(--baseline-game "$QW_BENCH_STARTUP_BASELINE")
python3 "$root/tools/bench-startup.py" "$build/app/quellwick" "$out/startup.json" "${startup_args[@]}"

if [[ -n ${QW_BENCH_DISPLAY:-} ]]; then
  echo "== live window on $QW_BENCH_DISPLAY"
  (cd "$root" && python3 tools/bench-window-fps.py "$build/app/quellwick" "$out/window-fps.json" \
    --display "$QW_BENCH_DISPLAY" --quality low --quality high)
fi

echo "== soak (30 minutes of game time)"
"$root/tools/soak.sh" "$build/app/quellwick" >"$out/soak.txt" || true  # the report shows a FAIL as it is

command="tools/bench-all.sh"
[[ $# -gt 0 ]] && command+=" $1"
# The settings this run was given belong to the command that refreshes it.
for v in QW_BENCH_WINDOW_PLAY QW_BENCH_DISPLAY QW_BENCH_STARTUP_BASELINE QW_BENCH_LOAD_BASELINE; do
  [[ -n ${!v+set} ]] && command="$v=\"${!v}\" $command"
done
python3 "$root/tools/bench-report.py" "$out" "$command" >"$root/docs/performance.md"
echo "== wrote $root/docs/performance.md"
