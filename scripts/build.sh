#!/usr/bin/env bash
# Configures (the preset "release" of CMakePresets.json) and builds into build/ (or $QX_BUILD_DIR),
# passing any extra arguments to CMake. The programs are in build/bin, the library in build/lib.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QX_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" --preset release "$@" >/dev/null
cmake --build "$build" -j"${QX_JOBS:-$(nproc)}"
