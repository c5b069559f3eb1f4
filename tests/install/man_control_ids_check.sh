#!/usr/bin/env bash
# quorix-script(1) lists the ids of every control of both programs' main dialogs, as the scripted
# runs' transcripts give them.
#   man_control_ids_check.sh QUORIX_SCRIPT MAN_PAGE
set -euo pipefail
tool="$1" page="$2"
fail() { echo "FAIL: $*" >&2; exit 1; }
work="$(mktemp -d "${TMPDIR:-/tmp}/qx-man-ids-XXXXXX")"
trap 'rm -rf "$work"' EXIT
printf 'close\n' >"$work/close.qxs"
for program in testbench workbench; do
  shown="$(cd "$work" && env -u DISPLAY "$tool" "$program" close.qxs | sed -n 's/^control \([0-9]*\) .*/\1/p' | sort -n)"
  [ -n "$shown" ] || fail "no control lines in the $program's transcript"
  # The page's block of this program: from "The ids of the PROGRAM:" to the end of its .nf block.
  listed="$(sed -n "/^The ids of the $program:/,/^\\.fi/p" "$page" | grep -E '^[0-9]' |
            sed 's/  .*//; s/, /\n/g' | sort -n)"
  [ -n "$listed" ] || fail "$page lists no ids of the $program"
  [ "$shown" = "$listed" ] || fail "$page lists the $program's ids $(echo $listed), the dialog has $(echo $shown)"
done
echo "both programs' control ids listed"
