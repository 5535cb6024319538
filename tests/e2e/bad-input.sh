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

# Content that breaks after start-up: the level's load is refused with the file and place
# on stderr and exit status 1 (the window shows it on the loading screen), never a hang or a
# level without its city.
# broken NAME FILE: a content tree of links to the real one, with FILE (relative to it) a
# real file of its own that the case then breaks.
broken() {
  local tree=$PWD/content-$1 rel=$2 dir=""
  mkdir -p "$tree"
  for entry in "$content"/*; do ln -s "$entry" "$tree/$(basename "$entry")"; done
  IFS=/ read -r -a parts <<<"$rel"
  for part in "${parts[@]:0:${#parts[@]}-1}"; do
    dir=$dir/$part
    rm "$tree$dir" && mkdir "$tree$dir"
    for entry in "$content$dir"/*; do ln -s "$entry" "$tree$dir/$(basename "$entry")"; done
  done
  rm "$tree/$rel" && cp "$content/$rel" "$tree/$rel"
  echo "$tree"
}
printf 'prefs-plain PrivacyPolicy 1\nuntil screens.0 == MainMenu within 10\nclick @OnClickStartButton\nclick @OnClickLevel:1\nuntil state == Gameplay within 20\nwait 2\n' > level1.script
late_case() {  # NAME EXPECTED_TEXT: runs level 1 over content-NAME
  QUELLWICK_CONTENT_DIR=$PWD/content-$1 timeout 120 "$game" --headless --data-dir "data-$1" --script level1.script >"$1.out" 2>"$1.err"
  local status=$?
  [ "$status" = 1 ] || fail "$1: exit status $status, expected 1; stderr: $(head -c 600 "$1.err")"
  grep -q -F -- "$2" "$1.err" || fail "$1: stderr does not say '$2': $(head -c 600 "$1.err")"
  grep -q "failed: not within" "$1.err" && fail "$1: the script's wait failed instead: $(head -c 600 "$1.err")"
}
tree=$(broken gameplay-type scenes/Gameplay.json)
python3 - "$tree/scenes/Gameplay.json" <<'PY'
import json, sys
doc = json.load(open(sys.argv[1]))
i = next(i for i, o in enumerate(doc["objects"]) if o.get("components"))
doc["objects"][i]["components"][0]["type"] = "NoSuchPart"
json.dump(doc, open(sys.argv[1], "w"))
print(i, file=open(sys.argv[1] + ".index", "w"))
PY
late_case gameplay-type "/objects/$(cat "$tree/scenes/Gameplay.json.index")/components/0/type: unknown component type 'NoSuchPart'"
tree=$(broken gameplay-cut scenes/Gameplay.json)
head -c 3000 "$content/scenes/Gameplay.json" >"$tree/scenes/Gameplay.json"
late_case gameplay-cut "Gameplay.json:"
tree=$(broken hud-cut resources/Gameplay/HUD.json)
head -c 2000 "$content/resources/Gameplay/HUD.json" >"$tree/resources/Gameplay/HUD.json"
late_case hud-cut "HUD.json"
tree=$(broken city-cut city/Quellwick.json)
head -c 2000 "$content/city/Quellwick.json" >"$tree/city/Quellwick.json"
late_case city-cut "Quellwick.json"

# A stored episode with no scene of its own is read as the one episode there is.
printf 'prefs-plain PrivacyPolicy 1\nprefs selectedEpisode -2147483648\nuntil screens.0 == MainMenu within 10\nexpect prefs.selectedEpisode == 1\nclick @OnClickStartButton\nclick @OnClickLevel:1\nuntil state == Gameplay within 20\n' > episode.script
run stored-episode 0 --headless --data-dir data-episode --script episode.script

# A data folder that cannot be made: said once, the game plays without keeping progress.
touch not-a-folder
run unusable-folder 0 --headless --data-dir not-a-folder/data --script defaults.script
grep -q "cannot be used" unusable-folder.err || fail "unusable-folder: no message: $(cat unusable-folder.err)"
[ "$(grep -c 'cannot be used' unusable-folder.err)" = 1 ] || fail "unusable-folder: said more than once"

if [ "$failures" != 0 ]; then echo "$failures failure(s)"; exit 1; fi
echo "bad input: all cases handled"
