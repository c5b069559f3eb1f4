#!/usr/bin/env bash
# Installs what is missing, builds, and starts a program: testbench (the default) or workbench.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-testbench}"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
exec "${QX_BUILD_DIR:-$root/build}/bin/quorix-$program"
