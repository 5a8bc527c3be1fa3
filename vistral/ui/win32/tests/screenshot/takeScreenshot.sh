#!/usr/bin/env bash
# Runs inside the X server: starts the demo, waits for its first frame, photographs the screen and
# lets the demo close. Usage: takeScreenshot.sh DEMO OUTPUT.png [DEMO ARGUMENTS...]
set -euo pipefail
coproc demo { "$1" "${@:3}"; }
# The demo's log lines may come before its "ready"; they go on to the test's output.
line=
while [ "$line" != ready ] && read -r line <&"${demo[0]}"; do
  [ "$line" = ready ] || printf '%s\n' "$line" >&2
done
[ "$line" = ready ]
xwd -root -silent | /usr/bin/convert xwd:- "$2"
exec {demo[1]}>&-
wait "$demo_PID"
