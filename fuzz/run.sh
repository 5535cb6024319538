#!/usr/bin/env bash
# Runs each fuzz target (libFuzzer + ASan + UBSan) over its seed corpus for a bounded time.
# Any crash, leak, timeout or memory blow-up fails the run and leaves the input that caused
# it in BUILD/findings/.
#   fuzz/run.sh [--build-dir DIR] [seconds per target, default 60]
# Without --build-dir it builds the targets with clang in build-fuzz/; with it, it uses the
# targets already built there (./test --sanitize builds them into build-asan/).
set -eu
cd "$(dirname "$0")/.."
dir=""
if [ "${1:-}" = "--build-dir" ]; then
  dir=${2:?"--build-dir needs a folder"}
  shift 2
fi
seconds=${1:-60}
case "$seconds" in
  ''|*[!0-9]*) echo "fuzz/run.sh: seconds must be a whole number, not '$seconds'" >&2; exit 2 ;;
esac
targets=(content script store)
if [ -z "$dir" ]; then
  tools/install-deps.sh --sanitize   # clang and its fuzzer runtime
  dir=build-fuzz
  # Folders made by the earlier stand-alone fuzz project cannot be reconfigured from the root.
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -qx "CMAKE_HOME_DIRECTORY:INTERNAL=$PWD" "$dir/CMakeCache.txt"; then
    rm -rf "$dir"
  fi
  CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQW_SANITIZE=ON -DQW_FUZZ=ON \
      -DQW_BUILD_TESTS=OFF -DQW_BUILD_BENCH=OFF >/dev/null
  cmake --build "$dir" --target "${targets[@]/#/fuzz_}"
fi
for target in "${targets[@]}"; do
  if [ ! -x "$dir/fuzz/fuzz_$target" ]; then
    echo "fuzz/run.sh: $dir/fuzz/fuzz_$target is missing (configure that build with CXX=clang++ -DQW_SANITIZE=ON -DQW_FUZZ=ON)" >&2
    exit 2
  fi
done
rm -rf "$dir/findings"
mkdir -p "$dir/findings"
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The targets run side by side; each writes its own log. Besides libFuzzer's own limits, an
# outer deadline catches a target that stops making progress altogether.
pids=()
for target in "${targets[@]}"; do
  work="$dir/corpus-$target"          # the seeds plus what the fuzzer learns; not committed
  mkdir -p "$work"
  timeout --kill-after=10 $((seconds + 120)) \
    "$dir/fuzz/fuzz_$target" "$work" "fuzz/corpus/$target" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -max_len=16384 -print_final_stats=1 -artifact_prefix="$dir/findings/$target-" \
      >"$dir/fuzz_$target.log" 2>&1 &
  pids+=($!)
done
status=0
i=0
for target in "${targets[@]}"; do
  if wait "${pids[$i]}"; then
    echo "fuzz_$target: ${seconds}s clean, $(grep -E 'stat::number_of_executed_units' "$dir/fuzz_$target.log" | awk '{print $2}') runs"
  else
    echo "fuzz_$target FAILED; the input is in $dir/findings/, the log in $dir/fuzz_$target.log"
    grep -A30 -E '^==[0-9]+==|terminate called|ERROR: libFuzzer' "$dir/fuzz_$target.log" | head -40 || true
    status=1
  fi
  i=$((i + 1))
done
exit $status
