#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: a one-minute fuzzing run of the library's
# C ABI, the whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer, the threaded
# calls' tests built with ThreadSanitizer, and last the whole suite of the normal build (GUI tests
# under Xvfb).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QX_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
# The checks in Python run on Debian's interpreter (the builds' QX_PYTHON): say which, and with what.
/usr/bin/python3 -c 'import sys, cryptography
print("Python checks: %s (Python %s), cryptography %s" % (sys.executable, sys.version.split()[0], cryptography.__version__))'
dpkg-query -W -f='  Debian package ${Package} ${Version}\n' python3 python3-cryptography
"$root/scripts/fuzz.sh" "${QX_FUZZ_SECONDS:-60}"
"$root/scripts/test-sanitized.sh"
"$root/scripts/test-tsan.sh"
"$root/scripts/build.sh"
cd "$build"
# Every test but the GUI ones runs once: a failure, seeded randomised tests included, fails the run.
status=0
ctest --output-on-failure -j"${QX_JOBS:-$(nproc)}" --timeout 900 -LE gui || status=1
# The GUI tests (label gui) alone get one more run when they fail: their focus and timing under Xvfb
# can slip on a loaded machine.
ctest --output-on-failure --timeout 900 -L gui --repeat until-pass:2 || status=1
exit "$status"
