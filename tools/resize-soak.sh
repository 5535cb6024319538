#!/usr/bin/env bash
# Window resizes against memory: starts the game in a real window on a private X display
# (Xvfb), goes to the main menu, resizes the window RESIZES times to random sizes (a fixed
# seed, so runs compare) and samples the resident size (VmRSS). The frame buffers take
# memory in proportion to the window, so the two sizes compared are taken at the same
# reference size (1280x720): after the first 20 resizes and after the last. It fails unless
# the second lies within 10 % of the first.
#
#   tools/resize-soak.sh GAME [--resizes N] [--display :N] [--work-dir DIR]
#
# Needs Xvfb and xdotool (apt-get install -y xvfb xdotool). Prints one summary line; DIR
# keeps the samples (default: a fresh temporary folder).
set -u
usage() { echo "usage: tools/resize-soak.sh GAME [--resizes N] [--display :N] [--work-dir DIR]" >&2; exit 2; }
[ $# -ge 1 ] || usage
game=$(readlink -f "$1")
shift
resizes=400 display=:92 work=""
while [ $# -gt 0 ]; do
  case $1 in
    --resizes) [ $# -ge 2 ] || usage; resizes=$2; shift 2 ;;
    --display) [ $# -ge 2 ] || usage; display=$2; shift 2 ;;
    --work-dir) [ $# -ge 2 ] || usage; work=$2; shift 2 ;;
    *) usage ;;
  esac
done
[[ $resizes =~ ^[0-9]+$ ]] && [ "$resizes" -gt 20 ] || { echo "resize-soak: --resizes needs a number above 20" >&2; exit 2; }
[ -x "$game" ] || { echo "resize-soak: $game is not an executable game" >&2; exit 2; }
for tool in Xvfb xdotool; do
  command -v $tool >/dev/null || { echo "resize-soak: needs $tool (apt-get install -y xvfb xdotool)" >&2; exit 2; }
done
[ -n "$work" ] || work=$(mktemp -d "${TMPDIR:-/tmp}/quellwick-resize.XXXXXX")
mkdir -p "$work/data"
# Consent given, so the game goes straight to the menus.
printf '{"format": 1, "values": {"PrivacyPolicy": {"int": 1}}}\n' >"$work/data/prefs.json"

Xvfb "$display" -screen 0 2600x1600x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
game_pid=""
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
  kill "$xvfb" 2>/dev/null
}
trap cleanup EXIT
sleep 1
DISPLAY=$display SDL_AUDIODRIVER=dummy "$game" --data-dir "$work/data" >"$work/stdout.log" 2>"$work/stderr.log" &
game_pid=$!
window=""
for ((t = 0; t < 100; t++)); do
  sleep 0.2
  window=$(DISPLAY=$display xdotool search --pid "$game_pid" 2>/dev/null | tail -1)
  [ -n "$window" ] && break
done
[ -n "$window" ] || { echo "resize-soak: the game opened no window: $(tail -3 "$work/stderr.log")" >&2; exit 1; }
sleep 3  # the main menu is up

rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$game_pid/status"; }
# The resident size at the reference window size, once the game has settled there (on a
# busy machine it may still be working through the last resizes: the lowest of a few samples).
at_reference() {
  DISPLAY=$display xdotool windowsize "$window" 1280 720
  sleep 4
  local low="" r
  for _ in 1 2 3 4 5; do
    sleep 0.5
    r=$(rss)
    if [ -z "$low" ] || [ "$r" -lt "$low" ]; then low=$r; fi
  done
  echo "$low"
}
RANDOM=4242
: >"$work/rss.tsv"
after20=""
for ((i = 1; i <= resizes; i++)); do
  w=$((320 + RANDOM % 2241)) h=$((240 + RANDOM % 1201))
  DISPLAY=$display xdotool windowsize "$window" "$w" "$h"
  sleep 0.15
  kill -0 "$game_pid" 2>/dev/null || { echo "resize-soak: the game ended at resize $i" >&2; exit 1; }
  echo "$i $w $h $(rss)" >>"$work/rss.tsv"
  if [ "$i" = 20 ]; then
    after20=$(at_reference)
    echo "reference $after20" >>"$work/rss.tsv"
  fi
done
final=$(at_reference)
echo "reference $final" >>"$work/rss.tsv"
peak=$(awk 'BEGIN { m = 0 } $1 != "reference" { if ($4 > m) m = $4 } END { print m }' "$work/rss.tsv")
verdict=$(awk -v a="$after20" -v f="$final" 'BEGIN { print (f <= a * 1.10 ? "PASS" : "FAIL") }')
awk -v a="$after20" -v f="$final" -v p="$peak" -v n="$resizes" -v v="$verdict" 'BEGIN {
  printf "resize-soak: %s: %d resizes; resident size at 1280x720 after 20: %.1f MB, after %d: %.1f MB (%+.1f %%); highest while resizing %.1f MB\n",
    v, n, a / 1024, n, f / 1024, (f - a) * 100 / a, p / 1024 }'
[ "$verdict" = PASS ]
