#!/usr/bin/env bash
# window.sh WINE_RUN PREFIX QXSCRIPT WINDOW_CHECK PROGRAM EXE OUTDIR: the window of EXE (the testbench's
# or the workbench's, PROGRAM) on the virtual display that desktop.sh started for PREFIX: its title, place and client
# size in dialog units as Windows lays them out, against the program's own dialog line from a
# scripted run; a screenshot (OUTDIR/PROGRAM-window.png); and a clean exit when it is closed.
# EXE runs with no DLL path but its own folder.
set -euo pipefail
wine_run=$1 prefix=$2 qxscript=$3 window_check=$4 name=$5 exe=$6 out=$7
mkdir -p "$out"
export QX_WINE_DESKTOP=1

# The program's own dialog line ("dialog "TITLE" X,Y WxH") from a scripted run.
printf 'close\n' >"$out/close.qxs"
transcript=$(cd "$out" && env -u WINEPATH "$wine_run" "$qxscript" "$name" close.qxs | tr -d '\r')
dialog=$(grep -m1 '^dialog "' <<<"$transcript") || { echo "no dialog line in the transcript:"; echo "$transcript"; exit 1; }
title=$(sed 's/^dialog "\(.*\)" [0-9]*,[0-9]* [0-9]*x[0-9]*$/\1/' <<<"$dialog")
read -r x y w h < <(sed 's/.*" \([0-9]*\),\([0-9]*\) \([0-9]*\)x\([0-9]*\)$/\1 \2 \3 \4/' <<<"$dialog")
# A program with an "&Exit" button is closed by its letter (Windows' own mnemonics), else by its
# close box.
exit_key=$(sed -n 's/^control [0-9]* button "&\(E\)xit".*/\1/p' <<<"$transcript" | head -n1)

(cd "$(dirname "$exe")" && WINEPATH= exec "$wine_run" "./$(basename "$exe")") >"$out/$name.log" 2>&1 &
program=$!
check_log="$out/$name-window_check.txt" screenshot="$out/$name-window.png"
rm -f "$screenshot"
# The checker measures, prints, holds the window open three seconds for the screenshot, closes it.
(cd "$out" && exec "$wine_run" "$window_check" "$title" "$x" "$y" "$w" "$h" 90 3000 $exit_key) >"$check_log" 2>&1 &
checker=$!
for _ in $(seq 1200); do
  kill -0 "$checker" 2>/dev/null && ! grep -q '^size ' "$check_log" 2>/dev/null || break
  sleep 0.1
done
if grep -q '^size ' "$check_log" 2>/dev/null; then
  DISPLAY=":$(cat "$prefix.display")" import -window root "$screenshot" || echo "import could not take the screenshot"
else
  echo "the window check ended before it measured the window"
fi
check_code=0
wait "$checker" || check_code=$?
tr -d '\r' <"$check_log"
code=0
for _ in $(seq 300); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$program" 2>/dev/null; then echo "$name did not exit when closed"; kill "$program"; code=1; fi
wait "$program" || code=$?
echo "window check exit code $check_code, $name exit code $code, screenshot $screenshot"
[[ -f $screenshot ]] || { echo "no screenshot"; exit 1; }
[[ $check_code -eq 0 && $code -eq 0 ]]
