#!/usr/bin/env bash
# Fuzzes the library's C ABI for the given number of seconds (default 60): builds the libFuzzer
# target with clang (the preset "fuzz") into build-fuzz/ (or $QX_FUZZ_BUILD_DIR), runs it on a copy of
# tests/fuzz/corpus (the tree stays clean) and fails on any crash, leak, timeout or broken
# invariant. The longer documented run is `scripts/fuzz.sh 3600`. Crash inputs are kept in
# build-fuzz/fuzz-artifacts/; replay one with QX_FUZZ_TRACE=1 build-fuzz/tests/fuzz/quorix_fuzz FILE,
# and add it to tests/fuzz/regressions/ once the fault is mended.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
build="${QX_FUZZ_BUILD_DIR:-$root/build-fuzz}"
cmake -S "$root" -B "$build" --preset fuzz >/dev/null
cmake --build "$build" --target quorix_fuzz -j"${QX_JOBS:-$(nproc)}"
work="$(mktemp -d "${TMPDIR:-/tmp}/qx-fuzz-XXXXXX")"
trap 'rm -rf "$work"' EXIT
cp "$root"/tests/fuzz/corpus/* "$work"/
mkdir -p "$build/fuzz-artifacts"
# -timeout: an input running 10 s is a hang; -rss_limit_mb: a call that exhausts memory is a crash.
"$build/tests/fuzz/quorix_fuzz" -max_total_time="$seconds" -max_len=512 -timeout=10 -rss_limit_mb=2560 \
  -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/" "$work"
