#!/usr/bin/env bash
# Configures and builds into build/ (or $QX_BUILD_DIR), passing any extra arguments to CMake.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QX_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
