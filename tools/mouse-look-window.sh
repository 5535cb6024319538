#!/usr/bin/env bash
# Plays the mouse look in a real window under Xvfb, as a player's mouse would, and checks it
# on a headless replay of the very session:
#   tools/mouse-look-window.sh GAME [DISPLAY] [OUTDIR]     (defaults :93 and /tmp/mouse-look)
# The window fills a 1920x1080 screen (a maximised window). xdotool clicks through the menus
# into level 1, clicks the game (the pointer is captured), moves the mouse 5,000 px to the
# right, presses Escape (pause: the pointer is free and clicks RESUME), clicks the game again
# and turns a little more. The session is recorded (--record) and replayed headless with the
# camera's yaw and the capture read after every frame; the script fails unless the view
# turned more than 360 degrees while captured, the pause let the pointer go, and the click
# after resuming captured it again. Needs xvfb, xdotool and imagemagick's import.
set -eu
game=$(realpath "$1")
display=${2:-:93}
out=${3:-/tmp/mouse-look}
rm -rf "$out"
mkdir -p "$out/data"
echo '{"format":1,"values":{"PrivacyPolicy":{"int":1}}}' > "$out/data/prefs.json"

Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
xvfb=$!
game_pid=
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

SDL_AUDIODRIVER=dummy "$game" --size 1920x1080 --seed 1 --verbose --data-dir "$out/data" --record "$out/session.script" \
  >"$out/game.log" 2>&1 &
game_pid=$!
wait_log() {  # wait_log TEXT SECONDS
  for _ in $(seq $(($2 * 10))); do grep -q "$1" "$out/game.log" && return 0; sleep 0.1; done
  echo "mouse-look-window: '$1' never showed in the log" >&2
  exit 1
}
click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-1.5}"; }

wait_log "Start Loading" 20
sleep 10                      # the main-menu loading bar
click 960 600 2               # PLAY
click 340 390 1               # level 1
wait_log "Level1 is playing" 30
sleep 2
for _ in 1 2 3; do click 960 770 1.5; done   # the tutorial's NEXT, three pages
sleep 1
click 960 730 1               # OK on the mission statement (a stand-in ad card may follow)
sleep 7                       # the card closes by itself
import -window root "$out/1-before-capture.png"
click 1500 300 1              # into the game: captured
for _ in $(seq 100); do xdotool mousemove_relative -- 50 0; sleep 0.02; done
sleep 1
import -window root "$out/2-after-5000px.png"
xdotool key Escape
sleep 2
import -window root "$out/3-pause.png"
click 960 400 2               # RESUME, with the free pointer
click 1500 300 1              # into the game again: captured again
for _ in $(seq 20); do xdotool mousemove_relative -- 50 0; sleep 0.02; done
sleep 1
import -window root "$out/4-captured-again.png"
kill "$game_pid"
wait "$game_pid" 2>/dev/null || true
game_pid=

# The replay, with the capture, the yaw and the state read after every frame of play.
python3 - "$out" <<'PY'
import json, subprocess, sys
out = sys.argv[1]
lines = open(f"{out}/session.script").read().splitlines()
# Play starts with the click on OK (the last press at 960 730).
start = max(i for i, l in enumerate(lines) if l.startswith("pointer-up 960 730"))
script = []
for i, l in enumerate(lines):
    script.append(l)
    if i > start and l.startswith("step"):
        script += ["dump pointer.captured", "dump comp.CameraController.yaw", "dump state"]
open(f"{out}/replay.script", "w").write("\n".join(script) + "\n")
PY
SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen "$game" --headless --seed 1 --size 1920x1080 --data-dir "$out/replay-data" \
  --script "$out/replay.script" >"$out/replay.out"
python3 - "$out" <<'PY'
import json, sys
out = sys.argv[1]
values = [json.loads(l) for l in open(f"{out}/replay.out").read().split("\n") if l.strip()]
frames = [values[i:i + 3] for i in range(0, len(values) - 2, 3)]
# Phases: captured (first time), released (pause), captured again.
phases, turned, last_yaw = [], {}, None
for captured, yaw, state in frames:
    key = (captured, state)
    if not phases or phases[-1] != key:
        phases.append(key)
    if last_yaw is not None and captured:
        d = (yaw - last_yaw + 180) % 360 - 180
        turned[len(phases)] = turned.get(len(phases), 0) + d
    last_yaw = yaw
print("phases (captured, state):", phases)
print("degrees turned in each captured phase:", {k: round(v, 1) for k, v in turned.items()})
ok = True
caps = [i for i, p in enumerate(phases, 1) if p[0]]
if len(caps) < 2: print("FAIL: the pointer was not captured twice"); ok = False
if caps and turned.get(caps[0], 0) <= 360: print("FAIL: the first captured phase turned 360 degrees or less"); ok = False
if (False, "PausePopup") not in phases: print("FAIL: the pause popup never showed with the pointer free"); ok = False
if ok and not any(p == (True, "Gameplay") for p in phases[phases.index((False, "PausePopup")):]):
    print("FAIL: no capture after resuming"); ok = False
print("mouse look in a window:", "passed" if ok else "FAILED")
sys.exit(0 if ok else 1)
PY
grep -E "pointer (captured|released)" "$out/game.log" || true
