#!/usr/bin/env bash
# Builds the engine's tests with ThreadSanitizer in build/tsan and runs those that match the
# pattern (by default every test on the copy of libvips marked DF_SYMBOLIC, and the tests of what
# reaches the disk: the system-call tests under their shim, folded names, decode folder, file
# systems). GLib's locks are made visible to the sanitizer inside each test program
# (pelmor/image/tests/threadSanitizer/glibLocksSeen.cpp); libvips and GLib themselves are not
# instrumented, so only what the program does is judged.
#
#   scripts/tsan.sh [ctest regex] [ctest arguments]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/tsan"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g" \
  "-DCMAKE_C_FLAGS_DEBUG=-O1 -g" -DPELMOR_SANITIZE=OFF -DPELMOR_SANITIZE_THREAD=ON -DPELMOR_TESTS=ON >/dev/null
cmake --build "$build" -j "${PELMOR_JOBS:-$(nproc)}" --target pelmor_image_tests pelmor_symbolic_vips \
  pelmor_image_system_call_tests pelmor_image_system_call_shim
pattern="${1:-symbolicVips|SavedToDisk|FoldedNames|DecodeFolder|MovedFolders|KilledClaim|FileSystems}"
shift || true
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=0 second_deadlock_stack=1 history_size=4 suppressions=$root/scripts/tsan.supp}"
# GLib's slice allocator hands memory between threads under locks that GLib takes inside itself:
# plain malloc instead, which the sanitizer sees.
export G_SLICE=always-malloc
cd "$build"
ctest --output-on-failure -j "${PELMOR_JOBS:-$(nproc)}" -R "$pattern" "$@"
