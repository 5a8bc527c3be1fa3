#!/usr/bin/env bash
# Sets a fresh machine up, builds everything with the sanitizers and runs the whole test suite.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" test
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Window tests run headless unless a display is given.
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
cd "$root/build/test"
ctest --output-on-failure -j "${PELMOR_JOBS:-$(nproc)}" "$@"
