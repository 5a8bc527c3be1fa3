#!/usr/bin/env bash
# Photographs one whole run of the main window (before, during, summary) in both palettes on a
# virtual display. Usage: runScreenshots.sh DEMO OUTPUT-PREFIX  (writes PREFIX-light-before.png …)
set -euo pipefail
# A sanitizer build reports the font libraries' own caches at exit.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
demo="$1"
prefix="$2"
for mode in light dark; do
  env -u SDL_VIDEODRIVER xvfb-run -a -s "-screen 0 960x720x24" bash -c '
    set -euo pipefail
    coproc run { "$1" "$2"; }
    while read -r word name <&"${run[0]}"; do
      [ "$word" = shot ] || continue
      xwd -root -silent | /usr/bin/convert xwd:- "$3-$2-$name.png"
      echo next >&"${run[1]}"
    done
    wait
  ' _ "$demo" "$mode" "$prefix"
done
