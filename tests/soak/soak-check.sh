#!/usr/bin/env bash
# Checks the soak's verdicts on a stand-in game whose behaviour each case chooses: a run
# that stays flat and clean passes; growing memory, an error line, a failed exit, too
# little game time and a leak report each fail with their own reason; bad options are
# refused. Without this a soak that can never fail would look just like one that passes.
#   soak-check.sh WORKDIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
soak=$here/../../tools/soak.sh
work=${1:?usage: soak-check.sh WORKDIR}
rm -rf "$work"
mkdir -p "$work"
command -v python3 >/dev/null || { echo "soak-check: the stand-in game needs python3" >&2; exit 1; }

# The stand-in: holds some memory for about two seconds, then prints its last frame number
# like the game's `dump frame`. SOAK_FAKE picks what goes wrong.
fake=$work/fake-game
cat >"$fake" <<'EOF'
#!/usr/bin/env python3
import os, sys, time
mode = os.environ.get("SOAK_FAKE", "clean")
held = [b"\x01" * (48 << 20)]  # written, so it is resident
for step in range(16):
    time.sleep(0.08)
    if mode == "grow" and step >= 8:
        held.append(b"\x01" * (6 << 20))
if mode == "error":
    print("error: progress.dat: cannot write the store", file=sys.stderr)
if mode == "warning":
    print("warning: a missing clip, the sound stays silent", file=sys.stderr)
if mode == "leak":
    print("==1==ERROR: LeakSanitizer: detected memory leaks", file=sys.stderr)
    print("SUMMARY: AddressSanitizer: 64 byte(s) leaked in 1 allocation(s).", file=sys.stderr)
print(100 if mode == "short" else 3 * 60 * 60)
sys.exit(1 if mode == "status" else 0)
EOF
chmod +x "$fake"

failed=0
# mode | extra option | expected exit status | text the soak's output must hold
cases=(
  "clean||0|soak: PASS"
  "warning||0|log: 0 errors, 1 warnings"
  "grow||1|resident memory grew"
  "error||1|error lines in the log, the first: error: progress.dat"
  "status||1|the game exited with status 1"
  "short||1|only 0.0 of 3 minutes of game time"
  "leak|--sanitized|1|LeakSanitizer: SUMMARY: AddressSanitizer: 64 byte(s) leaked"
  "clean|--minutes 0|2|--minutes needs a number of minutes above 0"
  "clean|--interval x|2|--interval needs a number of seconds above 0"
  "clean|--bogus|2|unknown option '--bogus'"
)
for c in "${cases[@]}"; do
  IFS='|' read -r mode extra want text <<<"$c"
  # shellcheck disable=SC2086 # the extra option is one or two words on purpose
  out=$(SOAK_FAKE=$mode "$soak" "$fake" --minutes 3 --interval 0.05 --work-dir "$work/$mode" $extra 2>&1)
  got=$?
  if [ "$got" != "$want" ] || [[ $out != *"$text"* ]]; then
    echo "FAIL: $mode $extra: exit $got (wanted $want), output wanted to hold '$text':"
    printf '    %s\n' "${out//$'\n'/$'\n'    }"
    failed=1
  else
    echo "ok: $mode $extra"
  fi
done
# A sanitizer build is recognised without --sanitized (clang links the runtime into the
# game, so only the game's own bytes show it): its leak report still fails the soak.
{ cat "$fake"; echo "# __asan_init"; } >"$work/fake-sanitized-game"
chmod +x "$work/fake-sanitized-game"
out=$(SOAK_FAKE=leak "$soak" "$work/fake-sanitized-game" --minutes 3 --interval 0.05 --work-dir "$work/found" 2>&1)
if [ $? != 1 ] || [[ $out != *"LeakSanitizer"* ]]; then
  echo "FAIL: a sanitizer build not given as one: $out"
  failed=1
else
  echo "ok: a sanitizer build found by itself"
fi
# A game that is not there is refused before anything runs.
out=$("$soak" "$work/no-such-game" 2>&1)
if [ $? != 2 ] || [[ $out != *"is not an executable game"* ]]; then
  echo "FAIL: a missing game: $out"
  failed=1
else
  echo "ok: a missing game"
fi
exit $failed
