#!/usr/bin/env bash
# desktop.sh start|stop WINE_RUN PREFIX: the virtual display of the window checks. "start" starts
# Xvfb, notes its display in PREFIX.display (where wine-run looks with QX_WINE_DESKTOP=1) and
# starts the prefix's Wine session on it, as a session's desktop keeps the display its first
# program found; "stop" ends both. Xvfb and Wine's server outlive this script, their standard
# streams closed, so that ctest does not wait for them.
set -euo pipefail
action=$1 wine_run=$2 prefix=$3
display_file="$prefix.display" pid_file="$prefix.xvfb-pid"

stop() {
  if [[ -f $display_file ]]; then
    QX_WINE_DESKTOP=1 "$wine_run" cmd /c exit </dev/null >/dev/null 2>&1 || true
    WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
    WINEPREFIX=$prefix wineserver -w 2>/dev/null || true
  fi
  if [[ -f $pid_file ]]; then
    kill "$(cat "$pid_file")" 2>/dev/null || true
    rm -f "$pid_file"
  fi
  rm -f "$display_file"
}

case $action in
  start)
    stop
    mkdir -p "$(dirname "$prefix")"
    fd_file=$(mktemp)
    setsid Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp 9>"$fd_file" </dev/null >/dev/null 2>"$prefix.xvfb.log" &
    echo $! >"$pid_file"
    for _ in $(seq 100); do grep -q '^[0-9]' "$fd_file" && break; sleep 0.1; done
    grep -q '^[0-9]' "$fd_file" || { echo "Xvfb did not start:"; cat "$prefix.xvfb.log"; rm -f "$fd_file"; exit 1; }
    head -n1 "$fd_file" >"$display_file"
    rm -f "$fd_file"
    # A session already up for this prefix has the wrong display (or none): a new one.
    WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
    WINEPREFIX=$prefix wineserver -w 2>/dev/null || true
    QX_WINE_DESKTOP=1 "$wine_run" cmd /c exit </dev/null >/dev/null 2>&1
    echo "virtual display :$(cat "$display_file") for the Wine prefix $prefix"
    ;;
  stop) stop ;;
  *) echo "desktop.sh: start or stop, not $action" >&2; exit 2 ;;
esac
