#!/usr/bin/env bash
# battery.sh WINE_RUN EXE OUTDIR: EXE --battery 0 --junit (the testbench's headless battery, or
# the battery program's) from the release folder, with only the release's own DLLs and no
# display: exit 0 and the summary line of the Linux build's battery (QX_NATIVE_TESTBENCH, when
# set), else the one that the report's count of test cases gives (one case a one-time test or
# check).
set -euo pipefail
wine_run=$1 exe=$2 out=$3 native=${QX_NATIVE_TESTBENCH:-}
mkdir -p "$out"
name=$(basename "$exe" .exe)
log="$out/$name-battery-0.txt" report="$out/$name-battery-0.xml"
rm -f "$report"
wreport="Z:$(tr / '\\' <<<"$report")"
code=0
(cd "$(dirname "$exe")" && WINEPATH= timeout 900 "$wine_run" "./$name.exe" --battery 0 --junit "$wreport") \
  >"$log" 2>&1 || code=$?
tr -d '\r' <"$log" | tail -n 5
[[ $code -eq 0 ]] || { echo "exit code $code"; exit 1; }
if [[ -n $native && -x $native ]]; then
  expected=$(cd "$out" && env -u DISPLAY "$native" --battery 0 --quiet | grep ' tests done, ') || true
else
  expected=$("${QX_PYTHON:-/usr/bin/python3}" -c 'import sys, xml.etree.ElementTree as t
print(" %d tests done,  0 errors" % len(t.parse(sys.argv[1]).getroot().findall(".//testcase")))' "$report") || true
fi
[[ -n $expected ]] || { echo "no summary line to compare with"; exit 1; }
tr -d '\r' <"$log" | grep -qxF -- "$expected" || { echo "no summary line \"$expected\""; exit 1; }
echo "summary line \"$expected\""
