#!/usr/bin/env bash
# Builds the Debian packages (scripts/package.sh) and checks them: lintian reports no error, the
# desktop entries validate, apt could install the three together, and the programs unpacked from
# them run: --version and one headless battery cycle with its JUnit report. Extra arguments go to
# package.sh (OUTDIR).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" lintian
mapfile -t debs < <("$root/scripts/package.sh" "$@")
printf '%s\n' "${debs[@]}"

echo "== lintian"
# Errors fail the check; warnings and notes are listed.
lintian --fail-on error --display-level ">=info" "${debs[@]}" || { echo "lintian reported errors" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/qx-package-XXXXXX")"
trap 'rm -rf "$work"' EXIT
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$work/root"; done

echo "== desktop-file-validate"
desktop-file-validate "$work"/root/usr/share/applications/*.desktop

echo "== apt-get install --simulate"
apt-get install --simulate "${debs[@]}" | grep -E '^(Inst|Conf) '

echo "== the unpacked programs"
libdir="$(dirname "$(find "$work/root" -name libquorix.so.1 -print -quit)")"
export LD_LIBRARY_PATH="$libdir"
"$work/root/usr/bin/quorix-testbench" --version
"$work/root/usr/bin/quorix-workbench" --version
(cd "$work" && env -u DISPLAY "$work/root/usr/bin/quorix-testbench" --battery 0 --junit report.xml --quiet)
/usr/bin/python3 -c "import sys, xml.etree.ElementTree as E; print(len(list(E.parse(sys.argv[1]).iter('testcase'))), 'test cases')" \
  "$work/report.xml"
echo "packages OK"
