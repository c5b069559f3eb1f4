#!/usr/bin/env bash
# run.sh  Builds the benchmarks (Release, in build-bench), runs the library, Python, OpenSSL and
# program sides one after the other, and prints the table of ratios measured in this run.
#   bench/run.sh [--quick]      --quick: fewer runs of the heavy rows, shorter battery
#   QX_BENCH_HUGE=1 also runs the huge numbers on every core (qx_bench_huge: minutes, 2 GB)
# Environment: QX_BENCH_BUILD (build directory), QX_BENCH_OUT (where the raw results stay),
# PYTHON (default python3), OPENSSL (default openssl).
set -euo pipefail
quick=""
if [ "${1:-}" = "--quick" ]; then quick="--quick"; fi
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QX_BENCH_BUILD:-$root/build-bench}
out=${QX_BENCH_OUT:-$(mktemp -d /tmp/qxbench.XXXXXX)}
python=${PYTHON:-python3}
mkdir -p "$out"
log() { echo "[bench] $*" >&2; }

log "building in $build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
targets=(qx_bench_library qx_bench_driver qx_bench_programs qx_bench_huge)
if command -v xvfb-run >/dev/null && ninja -C "$build" -t targets all 2>/dev/null | grep -q '^qx_bench_workbench_gui:'; then
  targets+=(qx_bench_workbench_gui)
fi
cmake --build "$build" --target "${targets[@]}" >/dev/null

# The benchmarks write their files into temporary directories; run from one too.
cd "$out"
# The quick rows run as many short repetitions in random order and are reported by their minima,
# so that a slow spell of the machine does not land on one side of a pair only; the heavy rows run a
# fixed number of times and are reported by their means.
light='^(add|mul|divide|powmod|todecimal/1000000/|fromdecimal/1000000/|aes128|arcfour|sha256)'
log "library against GMP and Nettle: quick rows"
"$build/bench/qx_bench_library" $quick --benchmark_filter="$light" \
  --benchmark_repetitions=$([ -n "$quick" ] && echo 5 || echo 25) --benchmark_enable_random_interleaving=true \
  --benchmark_min_time=$([ -n "$quick" ] && echo 0.05 || echo 0.05) --benchmark_report_aggregates_only=true \
  --benchmark_out="$out/library-light.json" --benchmark_out_format=json >&2
log "library against GMP and Nettle: heavy rows"
"$build/bench/qx_bench_library" $quick --benchmark_filter='^(todecimal/10000000|fromdecimal/10000000|prime|rsakey|dhparams|bbsfile|rsafile)/' \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true --benchmark_out="$out/library-heavy.json" --benchmark_out_format=json >&2
log "Python $($python --version 2>&1)"
$python "$root/bench/python_bench.py" $quick >"$out/python.json"
log "$(${OPENSSL:-openssl} version)"
$python "$root/bench/openssl_bench.py" "$build/bench/qx_bench_driver" $quick >"$out/openssl.json"
log "the programs on the scripted platform"
"$build/bench/qx_bench_programs" $quick --benchmark_out="$out/programs.json" --benchmark_out_format=json >&2
if [ -x "$build/bench/qx_bench_workbench_gui" ]; then
  log "the workbench window under Xvfb"
  QX_BENCH_QUICK=$([ -n "$quick" ] && echo 1 || echo 0) \
    xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bench/qx_bench_workbench_gui" >"$out/gui.log" 2>&1 || true
  grep '^QXBENCH ' "$out/gui.log" >"$out/gui.txt" || true
fi

echo "# Benchmark run $(date -u '+%Y-%m-%d %H:%M UTC')"
echo
echo "- machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) CPUs, $(free -g | awk '/Mem:/{print $2}') GB; $(uname -sr)"
echo "- load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "- GMP $(pkg-config --modversion gmp), Nettle $(pkg-config --modversion nettle), $(${OPENSSL:-openssl} version), Python $($python --version 2>&1 | cut -d' ' -f2)"
echo "- command: bench/run.sh $quick (raw results in $out)"
echo
$python "$root/bench/table.py" "$out"
if [ "${QX_BENCH_HUGE:-0}" = 1 ]; then
  log "huge numbers on every core"
  "$build/bench/qx_bench_huge" $quick >"$out/huge.md"
  echo
  echo "## Huge numbers on every core (wall-clock time; load average $(cut -d' ' -f1-3 /proc/loadavg) after them)"
  echo
  cat "$out/huge.md"
fi
