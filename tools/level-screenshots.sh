#!/usr/bin/env bash
# Renders the README's level and HUD pictures again: each tools/shots/levelNN.script plays
# into its level through the real controls and takes docs/level-NN.png, and hud.script the
# docs/hud-*.png pictures, and street-high/street-low the street at High and Low quality
# (docs/quality-*.png; 1280x720, software GL works).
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
  # Every picture at High quality (the full picture), but the one that shows Low.
  quality=high
  case $script in *-low.script) quality=low ;; esac
  if "$build/app/quellwick" --headless --seed 1 --quality "$quality" --data-dir "$data" --script "$script" >/dev/null; then
    echo "$script: ok"
  else
    echo "$script: FAILED" >&2
    status=1
  fi
  rm -rf "$data"
done
exit $status
