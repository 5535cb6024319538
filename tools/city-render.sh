#!/usr/bin/env bash
# The big city's drawing against the old single district's, measured in one run: the draw
# calls and triangles of a frame at 1280x720 from each place of BM_RenderFrame (the level's
# view, a street with traffic, a street of each district, high over the city), at High and
# at Low, for a build of the old city and for this one. Writes docs/performance-city.md.
#
#   tools/city-render.sh BASE_BUILD_DIR [BUILD_DIR]   (default: build/ in the source tree)
#
# BASE_BUILD_DIR is a Release build (with -DQW_BUILD_BENCH=ON) of the city before its
# districts; its bench needs the same places (views 2 on) to show them there too.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
[[ $# -ge 1 ]] || { echo "usage: $0 BASE_BUILD_DIR [BUILD_DIR]" >&2; exit 2; }
base=$(cd "$1" && pwd)
build=$(cd "${2:-$root/build}" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for who in base city; do
  dir=$base
  [[ $who == city ]] && dir=$build
  echo "== $who: $dir/bench/gameplay_bench"
  "$dir/bench/gameplay_bench" --benchmark_filter=BM_RenderFrame --benchmark_out="$out/$who.json" \
    --benchmark_out_format=json >/dev/null
done
python3 "$root/tools/city-render-report.py" "$out/base.json" "$out/city.json" "tools/city-render.sh $*" \
  >"$root/docs/performance-city.md"
echo "== wrote $root/docs/performance-city.md"
