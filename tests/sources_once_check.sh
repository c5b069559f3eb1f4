#!/usr/bin/env bash
# No source file compiles twice in the build: each is compiled into one target (an object library
# when several link it), so no setting can differ between two builds of the same code.
#   sources_once_check.sh NINJA BUILD_DIR
set -euo pipefail
commands="$("$1" -C "$2" -t commands)"
sources="$(grep -oE ' -c [^ ]+' <<<"$commands" | sed 's/^ -c //' | sort)"
[ -n "$sources" ] || { echo "FAIL: no compile commands in $2" >&2; exit 1; }
twice="$(uniq -d <<<"$sources")"
if [ -n "$twice" ]; then
  echo "FAIL: compiled more than once:" >&2
  echo "$twice" >&2
  exit 1
fi
echo "$(wc -l <<<"$sources") sources, each compiled once"
