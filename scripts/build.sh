#!/usr/bin/env bash
# Configures and builds one flavour: "release" (the program and benchmarks) or "test" (sanitizers, tests).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
flavour="${1:-release}"
shift || true
case "$flavour" in
  release) args=(-DCMAKE_BUILD_TYPE=Release -DPELMOR_TESTS=OFF -DPELMOR_BENCH=ON) ;;
  # -O1 with line tables only: sanitizer reports keep file and line, and the build stays quick.
  test)    args=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1" -DPELMOR_SANITIZE=ON -DPELMOR_TESTS=ON -DPELMOR_WERROR=ON) ;;
  *) echo "usage: build.sh release|test [cmake --build arguments]" >&2; exit 2 ;;
esac
build="$root/build/$flavour"
# Clones in other folders (CI) share the compiler cache.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
jobs="${PELMOR_JOBS:-$(nproc)}"
cmake -S "$root" -B "$build" -G Ninja "${args[@]}" >/dev/null
cmake --build "$build" -j "$jobs" "$@"
