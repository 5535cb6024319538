#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer + ASan + UBSan) and runs each over its seed
# corpus for a bounded time. Any crash, leak, timeout or memory blow-up fails the run and
# leaves the input that caused it in build-fuzz/findings/.
#   fuzz/run.sh [seconds per target, default 60]
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}
tools/install-deps.sh --dev   # clang and its fuzzer runtime
dir=build-fuzz
CXX=clang++ cmake -S fuzz -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir"
mkdir -p "$dir/findings"
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The targets run side by side; each writes its own log.
pids=()
for target in content script store; do
  work="$dir/corpus-$target"          # the seeds plus what the fuzzer learns; not committed
  mkdir -p "$work"
  "$dir/fuzz_$target" "$work" "fuzz/corpus/$target" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -max_len=16384 -print_final_stats=1 -artifact_prefix="$dir/findings/$target-" \
      >"$dir/fuzz_$target.log" 2>&1 &
  pids+=($!)
done
status=0
i=0
for target in content script store; do
  if wait "${pids[$i]}"; then
    echo "fuzz_$target: ${seconds}s clean, $(grep -E 'stat::number_of_executed_units' "$dir/fuzz_$target.log" | awk '{print $2}') runs"
  else
    echo "fuzz_$target FAILED; the input is in $dir/findings/, the log in $dir/fuzz_$target.log"
    grep -A30 -E '^==[0-9]+==|terminate called|ERROR: libFuzzer' "$dir/fuzz_$target.log" | head -40
    status=1
  fi
  i=$((i + 1))
done
exit $status
