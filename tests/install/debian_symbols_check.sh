#!/usr/bin/env bash
# The Debian symbols file against the library: it names exactly the functions the library exports,
# each with a version, for the library's SONAME and package.
#   debian_symbols_check.sh LIBRARY SYMBOLS_FILE PACKAGE
set -euo pipefail
library="$1" symbols="$2" package="$3"
fail() { echo "FAIL: $*" >&2; exit 1; }
soname="$(readelf -d "$library" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')"
[ "$(head -n1 "$symbols")" = "$soname $package #MINVER#" ] \
  || fail "the first line of $symbols is not \"$soname $package #MINVER#\""
bad="$(sed '1d; /^\* [A-Za-z-]*: /d; /^ [A-Za-z_][A-Za-z0-9_]*@Base [0-9][0-9.]*$/d' "$symbols")"
[ -z "$bad" ] || fail "lines of $symbols not in the form \" NAME@Base VERSION\": $bad"
exported="$(nm -D --defined-only "$library" | awk '{print $NF}' | grep -vxE '_init|_fini|_edata|_end|__bss_start' | LC_ALL=C sort)"
listed="$(sed -n 's/^ \([^@]*\)@Base .*/\1/p' "$symbols" | LC_ALL=C sort)"
if [ "$exported" != "$listed" ]; then
  diff <(echo "$listed") <(echo "$exported") | sed 's/^</only in the symbols file:/; s/^>/only exported:/' | grep '^only' >&2
  fail "$symbols does not list exactly the library's exports"
fi
echo "$(wc -l <<<"$listed") functions listed, as the library exports them"
