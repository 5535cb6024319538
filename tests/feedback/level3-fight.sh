#!/usr/bin/env bash
# Plays level 3's fight (level3-fight.script, which checks the state as it goes) and then
# checks its pictures by their pixels, at 1280x720 (the HUD's canvas is 1080 high: 2/3):
#   - the health bar (its row at y 82, the track from x 29 to 237) is full at the start and
#     shorter after each hit the hero takes;
#   - the hit marker's four bars stand round the crosshair (640, 360) when a hit lands, and
#     not before.
#   level3-fight.sh GAME PNGPROBE WORKDIR
set -eu
game=$1 probe=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work"
cd "$work"
"$game" --headless --seed 1 --data-dir "$work" --script "$here/level3-fight.script"

fail() { echo "level3-fight: $*" >&2; exit 1; }
bar() { "$probe" "$1" bar 82 29 237; }
red() {  # the pixel is the marker's red
  read -r r g b < <("$probe" "$1" "$2" "$3")
  [ "$r" -gt 220 ] && [ "$g" -lt 100 ] && [ "$b" -lt 100 ]
}
markers() {  # how many of the four bars show
  local n=0
  for p in "618 360" "662 360" "640 338" "640 382"; do
    # shellcheck disable=SC2086
    if red "$1" $p; then n=$((n + 1)); fi
  done
  echo $n
}

full=$(bar fight-start.png)
hurt1=$(bar fight-hurt-1.png)
hurt2=$(bar fight-hurt-2.png)
echo "health bar pixels: start $full, after the first hit $hurt1, after the second $hurt2"
[ "$full" -ge 200 ] || fail "the full bar shows only $full of 209 pixels"
[ "$hurt1" -lt "$full" ] || fail "the bar did not fall with the first hit ($full -> $hurt1)"
[ "$hurt2" -lt "$hurt1" ] || fail "the bar did not fall with the second hit ($hurt1 -> $hurt2)"
[ "$hurt2" -gt 0 ] || fail "the bar is empty while the hero lives"

[ "$(markers fight-start.png)" -eq 0 ] || fail "a hit marker shows before any shot"
[ "$(markers fight-hit.png)" -eq 4 ] || fail "the hit marker does not show round the crosshair on a hit"
echo "hit marker: 4 bars on the hit, none before"
