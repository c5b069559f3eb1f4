#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (LeakSanitizer included)
# into build-asan/ (or $QX_ASAN_BUILD_DIR), without the GUI (the preset "sanitized"), and runs every
# test there.
# Extra arguments go to ctest (e.g. -L soak, -R quorix_).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QX_ASAN_BUILD_DIR:-$root/build-asan}"
jobs="${QX_JOBS:-$(nproc)}"
cmake -S "$root" -B "$build" --preset sanitized >/dev/null
cmake --build "$build" -j"$jobs"
# Any finding ends the test binary with a failure; leaks are checked at every binary's exit.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cd "$build"
ctest --output-on-failure -j"$jobs" --timeout 900 "$@"
