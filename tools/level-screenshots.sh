#!/usr/bin/env bash
# Renders the README's level and HUD pictures again: each tools/shots/levelNN.script plays
# into its level through the real controls and takes docs/level-NN.png, and hud.script the
# docs/hud-*.png pictures (1280x720, software GL works).
#   tools/level-screenshots.sh [BUILD_DIR]     (default: build, built in Release first)
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target quellwick
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen
status=0
for script in tools/shots/*.script; do
  data=$(mktemp -d)
  if "$build/app/quellwick" --headless --seed 1 --data-dir "$data" --script "$script" >/dev/null; then
    echo "$script: ok"
  else
    echo "$script: FAILED" >&2
    status=1
  fi
  rm -rf "$data"
done
exit $status
