#!/usr/bin/env bash
# A phone's swipe-away at the level-complete popup: the game wins level 1 and is killed with
# SIGKILL at a random moment while the popup shows (and, for some runs, in the seconds between
# the finish line and the popup). After every kill the stored progress must hold the level the
# win opened.   kill-at-level-complete.sh GAME WORK_DIR [KILLS]
set -u
game=$1 work=$2 kills=${3:-12}
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
RANDOM=20270103
for ((k = 1; k <= kills; k++)); do
  data=$work/data-$k out=$work/run-$k.out
  # Every third run is killed after the win but before the popup comes.
  if ((k % 3 == 0)); then marker=true; else marker='"LevelCompletePopup"'; fi
  "$game" --headless --seed "$k" --data-dir "$data" --script "$here/win-then-wait.script" >"$out" 2>"$work/run-$k.err" &
  pid=$!
  for ((t = 0; t < 600; t++)); do
    grep -q -- "^$marker\$" "$out" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if ! grep -q -- "^$marker\$" "$out"; then
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    fail "run $k never reached $marker: $(tail -3 "$work/run-$k.err")"
    continue
  fi
  sleep "0.$((RANDOM % 10))$((RANDOM % 10))"
  kill -9 "$pid"
  wait "$pid" 2>/dev/null
  status=$?
  [ "$status" = 137 ] || fail "run $k ended by itself (status $status) before the kill"
  "$game" --headless --data-dir "$data" --script "$here/check-win-kept.script" >"$work/check-$k.out" 2>&1 ||
    fail "run $k, killed after $marker: the win is lost: $(cat "$work/check-$k.out")"
  ls "$data" | grep -q damaged && fail "run $k: a store was set aside as damaged: $(ls "$data")"
done
if [ "$failures" != 0 ]; then echo "$failures failure(s)"; exit 1; fi
echo "kills at the level-complete popup: the win was kept $kills times of $kills"
