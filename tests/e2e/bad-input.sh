#!/usr/bin/env bash
# Bad input from outside: each case gets one clear message on stderr and a sound outcome
# (defaults, or a refusal to start), never a crash.   bad-input.sh GAME CONTENT_DIR WORK_DIR
set -u
game=$1 content=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
cd "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

printf 'frames 5\nexpect prefs.totalMoney == 50\nexpect prefs.UnlockedLevels.0 == 1\n' > defaults.script

# run NAME EXPECTED_STATUS ARGS...: runs the game, keeps stderr in NAME.err
run() {
  local name=$1 want=$2
  shift 2
  "$game" "$@" >"$name.out" 2>"$name.err"
  local got=$?
  [ "$got" = "$want" ] || fail "$name: exit status $got, expected $want; stderr: $(cat "$name.err")"
  if [ "$got" -ge 128 ]; then fail "$name: killed by a signal"; fi
}
# expect_one_message NAME PATTERN: stderr holds exactly one message (a first line, then
# possibly the indented or file-named details of that one problem) and it mentions PATTERN
expect_one_message() {
  local messages
  messages=$(grep -c -E '^(error: |quellwick: )' "$1.err")
  [ "$messages" = 1 ] || fail "$1: $messages messages on stderr, expected one: $(cat "$1.err")"
  grep -q -- "$2" "$1.err" || fail "$1: stderr does not mention '$2': $(cat "$1.err")"
}

# An unknown option: refused before anything starts.
run unknown-option 2 --headless --no-such-option
expect_one_message unknown-option "no-such-option"

# A damaged content file: refused, naming the file.
mkdir broken-content
for entry in "$content"/*; do ln -s "$entry" "broken-content/$(basename "$entry")"; done
rm broken-content/scenes && mkdir broken-content/scenes
for entry in "$content"/scenes/*; do ln -s "$entry" "broken-content/scenes/$(basename "$entry")"; done
rm broken-content/scenes/Consent.json
head -c 200 "$content/scenes/Consent.json" > broken-content/scenes/Consent.json
QUELLWICK_CONTENT_DIR=$PWD/broken-content run damaged-content 1 --headless --data-dir data-content --script defaults.script
expect_one_message damaged-content "Consent.json"

# A damaged progress store: set aside, defaults, the game plays.
mkdir data-damaged && head -c 120 /dev/urandom > data-damaged/progress.dat
run damaged-store 0 --headless --data-dir data-damaged --script defaults.script
expect_one_message damaged-store "damaged"
[ -f data-damaged/progress.dat.damaged-1 ] || fail "damaged-store: the damaged file was not kept aside"

# A progress store from a newer version of the game: kept aside untouched, defaults.
mkdir data-newer
{ printf 'QWPS\x63\x00\x00\x00'; head -c 80 /dev/urandom; } > data-newer/progress.dat
cp data-newer/progress.dat newer-original
run newer-store 0 --headless --data-dir data-newer --script defaults.script
expect_one_message newer-store "newer"
cmp -s newer-original data-newer/progress.dat.newer-1 || fail "newer-store: the newer file was not kept as it was"

# A damaged preference file: set aside, defaults.
mkdir data-prefs && printf '{"format": 1, "values": {' > data-prefs/prefs.json
run damaged-prefs 0 --headless --data-dir data-prefs --script defaults.script
expect_one_message damaged-prefs "prefs.json"

# Named pipes in place of both store files: refused at once (no hang), said what they are.
mkdir data-pipes && mkfifo data-pipes/progress.dat data-pipes/prefs.json
timeout 20 "$game" --headless --data-dir data-pipes --script defaults.script >pipes.out 2>pipes.err
status=$?
[ "$status" = 0 ] || fail "store-pipes: exit status $status (124: it hung on the pipe); stderr: $(cat pipes.err)"
[ "$(grep -c 'a named pipe, not a file' pipes.err)" = 2 ] || fail "store-pipes: not said for both files: $(cat pipes.err)"

# Progress under another store key: said so, kept under its own name, not overwritten.
mkdir data-otherkey
printf 'prefs UnlockedLevels0 5\nframes 2\n' > five.script
QUELLWICK_STORE_KEY=$(printf 'ab%.0s' $(seq 32)) run otherkey-write 0 --headless --data-dir data-otherkey --script five.script
cp data-otherkey/progress.dat otherkey-original
run otherkey 0 --headless --data-dir data-otherkey --script defaults.script
grep -q "another store key" otherkey.err || fail "otherkey: no message: $(cat otherkey.err)"
grep -q "damaged" otherkey.err && fail "otherkey: called damaged: $(cat otherkey.err)"
cmp -s otherkey-original data-otherkey/progress.dat || fail "otherkey: the progress file was changed"
printf 'prefs-plain PrivacyPolicy 1\nuntil screens.0 == MainMenu within 10\nexpect prefs.UnlockedLevels.0 == 5\n' > still-five.script
QUELLWICK_STORE_KEY=$(printf 'ab%.0s' $(seq 32)) run otherkey-back 0 --headless --data-dir data-otherkey --script still-five.script

# A data folder that cannot be made: said once, the game plays without keeping progress.
touch not-a-folder
run unusable-folder 0 --headless --data-dir not-a-folder/data --script defaults.script
grep -q "cannot be used" unusable-folder.err || fail "unusable-folder: no message: $(cat unusable-folder.err)"
[ "$(grep -c 'cannot be used' unusable-folder.err)" = 1 ] || fail "unusable-folder: said more than once"

if [ "$failures" != 0 ]; then echo "$failures failure(s)"; exit 1; fi
echo "bad input: all cases handled"
