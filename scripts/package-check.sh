#!/usr/bin/env bash
# Builds the Debian packages (scripts/package.sh) and checks them: lintian reports no error and no
# warning, and none of the tags of what the packages must have (the library's symbols file, no
# ldconfig in maintainer scripts, the reference page's doc-base entry, Multi-Arch); the library
# package is "Multi-Arch: same"; the desktop entries validate, apt could install the four
# together, and the programs unpacked from them run: --version and one headless battery cycle with
# its JUnit report, also with jobs from the battery's own package, which depends on nothing of the
# window toolkit. Extra arguments go to package.sh (OUTDIR).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" lintian
deb_list="$("$root/scripts/package.sh" "$@")"  # a failed package build stops the check here
mapfile -t debs <<<"$deb_list"
printf '%s\n' "${debs[@]}"

echo "== lintian"
# Errors and warnings fail the check; of the notes listed, those of what the packages must have too.
lintian_log="$(mktemp "${TMPDIR:-/tmp}/qx-lintian-XXXXXX")"
lintian --fail-on error,warning --display-level ">=info" "${debs[@]}" | tee "$lintian_log" \
  || { rm -f "$lintian_log"; echo "lintian reported errors or warnings" >&2; exit 1; }
must_not=(no-symbols-control-file shared-library-symbols-not-tracked 'symbols-[a-z-]*' maintscript-calls-ldconfig
          lacks-ldconfig-trigger package-has-unnecessary-activation-of-ldconfig-trigger
          possible-documentation-but-no-doc-base-registration 'doc-base-[a-z-]*' 'multiarch-[a-z-]*'
          'dependency-is-not-multi-archified')
pattern="$(IFS='|'; echo "${must_not[*]}")"
if grep -E "^[EWIP]: [^ ]+: ($pattern)( |$)" "$lintian_log"; then
  rm -f "$lintian_log"; echo "lintian reported the tags above" >&2; exit 1
fi
rm -f "$lintian_log"
library_deb="$(printf '%s\n' "${debs[@]}" | grep '/libquorix[0-9]*_')"
[ "$(dpkg-deb -f "$library_deb" Multi-Arch)" = same ] || { echo "$library_deb is not Multi-Arch: same" >&2; exit 1; }
control="$(dpkg-deb --ctrl-tarfile "$library_deb" | tar -t)"
grep -qx './symbols' <<<"$control" || { echo "$library_deb has no symbols file" >&2; exit 1; }
! grep -qE '^\./(postinst|postrm)$' <<<"$control" || { echo "$library_deb has maintainer scripts" >&2; exit 1; }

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

echo "== quorix-battery"
battery_deb=$(printf '%s\n' "${debs[@]}" | grep '/quorix-battery_')
depends=$(dpkg-deb -f "$battery_deb" Depends)
echo "Depends: $depends"
if grep -Eq 'wx|gtk' <<<"$depends"; then echo "quorix-battery depends on the window toolkit" >&2; exit 1; fi
"$work/root/usr/bin/quorix-battery" --version
(cd "$work" && env -u DISPLAY "$work/root/usr/bin/quorix-battery" --battery 0 --jobs 0 --junit battery.xml --quiet)
/usr/bin/python3 -c "import sys, xml.etree.ElementTree as E; r = E.parse(sys.argv[1]).getroot()
print(len(list(r.iter('testcase'))), 'test cases,', r.find('.//property').get('value'), 'cycles')
sys.exit(0 if len(list(r.iter('testcase'))) == 42 and r.get('failures') == '0' else 1)" "$work/battery.xml"
echo "packages OK"
