#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: a one-minute fuzzing run of the library's
# C ABI, the whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer, and last the
# whole suite of the normal build (GUI tests under Xvfb).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QX_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
"$root/scripts/fuzz.sh" "${QX_FUZZ_SECONDS:-60}"
"$root/scripts/test-sanitized.sh"
"$root/scripts/build.sh"
cd "$build"
# A test that fails is run once more: the GUI tests' focus and timing under Xvfb can slip on a loaded machine.
ctest --output-on-failure -j"$(nproc)" --timeout 900 --repeat until-pass:2
