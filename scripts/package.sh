#!/usr/bin/env bash
# Builds the Debian packages (libquorix1, libquorix-dev, quorix, quorix-battery) with CPack into OUTDIR (default
# build-package/packages/) and prints their paths, one a line. The build goes to build-package/
# (or $QX_PACKAGE_BUILD_DIR) with the preset "packages" (prefix /usr) and Debian's hardening flags.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QX_PACKAGE_BUILD_DIR:-$root/build-package}"
out="${1:-$build/packages}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
# Debian's build flags (optimisation, hardening, reproducible paths) as dpkg-buildpackage sets them.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS"
cmake -S "$root" -B "$build" --preset packages >/dev/null
cmake --build "$build" -j"${QX_JOBS:-$(nproc)}" >/dev/null
rm -f "$out"/*.deb
(cd "$build" && cpack -G DEB -B "$out/cpack" >"$out/cpack.log") || { cat "$out/cpack.log" >&2; exit 1; }
mv "$out"/cpack/*.deb "$out"/
rm -rf "$out/cpack"
ls "$out"/*.deb
