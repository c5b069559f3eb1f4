#!/usr/bin/env bash
# installer.sh WINE_RUN PREFIX SETUP ZIP WINDOW_SH OUTDIR: the release's installer under Wine, in
# the desktop prefix (desktop.sh), as an administrator would use it:
# - a silent install into Program Files installs the ZIP's files and an uninstaller, Start menu
#   entries for all users that start the programs in the user's Documents folder, and an Apps &
#   features entry with publisher, icon and size; the installed workbench's window opens
#   (WINDOW_SH, given the rest of its arguments after "--");
# - a silent uninstall leaves nothing of it behind: no file, no folder, no entry;
# - installed into a folder that holds a file of the user's, the uninstall keeps that file.
set -euo pipefail
wine_run=$1 prefix=$2 setup=$3 zip=$4 window_sh=$5 out=$6
shift 6
[[ ${1:-} == -- ]] && shift
window_args=("$@")   # QXSCRIPT WINDOW_CHECK
export QX_WINE_DESKTOP=1
run() { WINEPATH= "$wine_run" "$@"; }  # the installer and what it installed need no DLL path
mkdir -p "$out"
drive_c="$prefix/drive_c"
menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/QUORIX"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\QUORIX'
ok=0
fail() { echo "$*"; ok=1; }
wait_gone() {  # PATH: the uninstaller runs on from a copy of itself, so its work is waited for
  local _
  for _ in $(seq 600); do [[ -e $1 ]] || return 0; sleep 0.1; done
  return 1
}
# The files of the ZIP's folder QUORIX, as the installed folder must hold them.
expected=$("${QX_PYTHON:-/usr/bin/python3}" -c 'import sys, zipfile
names = [n[len("QUORIX/"):] for n in zipfile.ZipFile(sys.argv[1]).namelist() if not n.endswith("/")]
print("\n".join(sorted(names + ["uninstall.exe"])))' "$zip")
listing() { (cd "$1" && find . -type f | sed 's:^\./::' | LC_ALL=C sort); }

# 1. A silent install into Program Files.
rm -rf "$drive_c/Program Files/QUORIX" "$menu"
run reg delete "$key" /f >/dev/null 2>&1 || true
code=0; run "$setup" /S >"$out/install.log" 2>&1 || code=$?
[[ $code -eq 0 ]] || fail "the silent install exited $code"
instdir="$drive_c/Program Files/QUORIX"
[[ -d $instdir ]] || { echo "nothing installed in $instdir"; exit 1; }
diff <(echo "$expected") <(listing "$instdir") >"$out/install-files.diff" \
  || { fail "the installed files are not the ZIP's and the uninstaller:"; cat "$out/install-files.diff"; }
for link in Testbench Workbench Uninstall; do
  [[ -f $menu/$link.lnk ]] || fail "no $link entry in the all-users Start menu"
done
user_menu=$(find "$drive_c/users" -path '*Start Menu/Programs/QUORIX' 2>/dev/null | grep -v '/Public/' || true)
[[ -z $user_menu ]] || fail "Start menu entries in a user's own menu: $user_menu"
# The entries' programs and working folder (MS-SHLLINK: the link's string data).
for link in Testbench Workbench; do
  "${QX_PYTHON:-/usr/bin/python3}" - "$menu/$link.lnk" "${link,,}.exe" <<'PY' || ok=1
import struct, sys
data = open(sys.argv[1], "rb").read()
flags = struct.unpack_from("<I", data, 20)[0]
pos = 76
if flags & 0x01:  # the ID list
    pos += 2 + struct.unpack_from("<H", data, pos)[0]
target = ""
if flags & 0x02:  # the link info, whose local base path is the target
    size, _, _, _, base = struct.unpack_from("<5I", data, pos)[:5]
    target = data[pos + base:data.index(b"\0", pos + base)].decode("latin-1")
    pos += size
strings = {}
for bit, name in ((0x04, "name"), (0x08, "relative path"), (0x10, "working folder"), (0x20, "arguments"), (0x40, "icon")):
    if flags & bit:
        n = struct.unpack_from("<H", data, pos)[0]; pos += 2
        size = 2 * n if flags & 0x80 else n
        text = data[pos:pos + size].decode("utf-16-le" if flags & 0x80 else "latin-1")
        strings[name] = text.rstrip("\0"); pos += size
print("%s: starts %s in %s" % (sys.argv[1].rsplit("/", 1)[-1], target, strings.get("working folder")))
if strings.get("working folder") != "%USERPROFILE%\\Documents":
    sys.exit("the entry does not start in the user's Documents folder")
if not target.lower().endswith("\\quorix\\" + sys.argv[2]):
    sys.exit("the entry does not start " + sys.argv[2])
PY
done
reg=$(run reg query "$key" 2>/dev/null | tr -d '\r') || true
echo "$reg" | grep -v '^$'
for value in 'DisplayName.*QUORIX Testbench and Workbench' 'DisplayVersion.*[0-9]' 'Publisher.*[A-Za-z]' \
             'DisplayIcon.*workbench\.exe' 'EstimatedSize.*0x[1-9a-f]' 'UninstallString.*uninstall\.exe' 'NoModify'; do
  grep -q "$value" <<<"$reg" || fail "the Apps & features entry lacks ${value%%.*}"
done
# The installed workbench starts and closes cleanly.
"$window_sh" "$wine_run" "$prefix" "${window_args[@]}" workbench "$instdir/workbench.exe" "$out" \
  || fail "the installed workbench did not show its window and exit cleanly"

# 2. A silent uninstall leaves nothing behind.
run "$instdir/uninstall.exe" /S >"$out/uninstall.log" 2>&1 || fail "the silent uninstall failed"
wait_gone "$instdir" || { fail "left behind in $instdir:"; listing "$instdir"; }
[[ ! -e $menu ]] || fail "the Start menu folder is left: $(ls -A "$menu")"
run reg query "$key" >/dev/null 2>&1 && fail "the Apps & features entry is left"

# 3. A folder that holds the user's own file keeps it.
own="$drive_c/Tools/QUORIX"
rm -rf "$drive_c/Tools" && mkdir -p "$own/licenses"
echo "the user's notes" >"$own/notes.txt"
echo "the user's own" >"$own/licenses/mine.txt"
code=0; run "$setup" /S '/D=C:\Tools\QUORIX' >>"$out/install.log" 2>&1 || code=$?
[[ $code -eq 0 && -f $own/uninstall.exe ]] || fail "the silent install into C:\\Tools\\QUORIX failed ($code)"
run "$own/uninstall.exe" /S >>"$out/uninstall.log" 2>&1 || fail "the silent uninstall failed"
wait_gone "$own/uninstall.exe" || fail "the uninstaller did not finish"
sleep 1
left=$(listing "$own" | tr '\n' ' ')
[[ $left == "licenses/mine.txt notes.txt " ]] || fail "the uninstall of C:\\Tools\\QUORIX left \"$left\", not the user's two files"
rm -rf "$drive_c/Tools"
exit $ok
