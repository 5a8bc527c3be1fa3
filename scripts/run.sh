#!/usr/bin/env bash
# Sets a fresh machine up, builds the program and starts it (in a virtual display when there is none).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" release
program="$root/build/release/bin/pelmor"
if [ -n "${DISPLAY:-}" ]; then
  exec "$program" "$@"
else
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$program" "$@"
fi
