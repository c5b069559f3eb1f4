#!/usr/bin/env bash
# Cross-builds the Windows release (x86_64-w64-mingw32) and tests it under Wine with Xvfb.
#
#   scripts/windows.sh [OUTDIR]
#
# 1. installs the Debian packages it needs (mingw-w64, Wine, Xvfb, m4, zip, NSIS ...);
# 2. fetches GMP, Nettle, MPFR, FLINT, wxWidgets and GoogleTest as Debian source packages through a
#    private apt state (its own deb-src list, derived from the machine's Debian mirror and suite; the
#    machine's own package sources are never changed) and cross-builds each once into the cache
#    QX_WINDOWS_DEPS (default build-windows/deps), marking it done;
# 3. cross-builds the project with cmake/mingw-w64-x86_64.cmake into QX_WINDOWS_BUILD
#    (default build-windows/project);
# 4. puts the release into OUTDIR (default build-windows/release): both programs, QUORIX.dll with
#    its import library and quorix.h, every DLL they need, the README, a ZIP of it all and an
#    NSIS installer;
# 5. runs the tests under Wine: the library's and the scripted programs' test suites through ctest,
#    the headless battery and the other command-line modes from cmd, and both programs' windows
#    (title, place and size in dialog units, a screenshot, a clean exit when closed).
#
# QX_JOBS (default 8) bounds the parallel compile jobs; QX_WINDOWS_TESTS (default "suites battery
# cli window") names the test steps to run (a step left out counts as a failure). Exits non-zero
# when any step or test fails.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
host=x86_64-w64-mingw32
jobs="${QX_JOBS:-8}"
deps="${QX_WINDOWS_DEPS:-$root/build-windows/deps}"
build="${QX_WINDOWS_BUILD:-$root/build-windows/project}"
out="$(realpath -m "${1:-$root/build-windows/release}")"
prefix="$deps/prefix"
stage_only="${QX_WINDOWS_STAGE:-all}"   # "deps" stops after the dependencies
start_seconds=$SECONDS

trap 'echo "windows.sh: line $LINENO failed: $BASH_COMMAND" >&2' ERR
say() { printf '== %s\n' "$*"; }
die() { printf 'windows.sh: %s\n' "$*" >&2; exit 1; }

# --- 1. packages ------------------------------------------------------------------------------
need_packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
               mingw-w64-x86-64-dev wine wine64 xvfb imagemagick m4 make cmake ninja-build
               pkg-config dpkg-dev zip nsis python3)
missing=()
for p in "${need_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  say "installing ${missing[*]}"
  sudo_cmd=(); [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
# The POSIX thread model of the cross compilers (std::thread needs it).
cc="$(command -v $host-gcc-posix)"
cxx="$(command -v $host-g++-posix)"
[[ -x $cc && -x $cxx ]] || die "the mingw-w64 compilers with POSIX threads are missing"

# --- 2. dependencies --------------------------------------------------------------------------
mkdir -p "$deps/src" "$deps/logs" "$deps/done" "$prefix"
apt_dir="$deps/apt"

# The first Debian archive among the machine's own apt sources (deb822 or one-line format), and
# its suites without the security and update suites: the source packages of the release installed.
debian_archive() {
  local f uri="" suites=""
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f $f ]] || continue
    uri=$(awk 'BEGIN{IGNORECASE=1} /^URIs:/{for(i=2;i<=NF;i++) if($i ~ /\/debian\/?$/){print $i; exit}}' "$f")
    if [[ -n $uri ]]; then
      suites=$(awk -v u="$uri" 'BEGIN{IGNORECASE=1} /^$/{s=""; hit=0} /^URIs:/{for(i=2;i<=NF;i++) if($i==u) hit=1}
               /^Suites:/{for(i=2;i<=NF;i++) s=s" "$i} hit && s!=""{print s; exit}' "$f")
      break
    fi
  done
  if [[ -z $uri ]]; then
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [[ -f $f ]] || continue
      read -r uri suites < <(awk '$1=="deb"{i=2; if($2 ~ /^\[/){while($i !~ /\]$/) i++; i++}
                                 if($i ~ /\/debian\/?$/){print $i, $(i+1); exit}}' "$f") || true
      [[ -n $uri ]] && break
    done
  fi
  [[ -n $uri && -n $suites ]] || die "no Debian archive found in the machine's apt sources"
  local s
  for s in $suites; do
    [[ $s == *-security || $s == *-updates || $s == *-backports ]] && continue
    echo "$uri $s"
  done
}

apt_private() {
  apt-get -o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null \
          -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" \
          -o APT::Get::Only-Source=true "$@"
}

fetch_sources() {
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  if [[ ! -f $apt_dir/updated ]]; then
    : >"$apt_dir/sources.list"
    local keyring=/usr/share/keyrings/debian-archive-keyring.gpg opt="" uri suite
    [[ -f $keyring ]] && opt="[signed-by=$keyring] "
    while read -r uri suite; do
      echo "deb-src ${opt}$uri $suite main" >>"$apt_dir/sources.list"
    done < <(debian_archive)
    say "private apt sources: $(tr '\n' ';' <"$apt_dir/sources.list")"
    apt_private update >"$deps/logs/apt-update.log" 2>&1 || { cat "$deps/logs/apt-update.log"; die "apt-get update (private) failed"; }
    touch "$apt_dir/updated"
  fi
  local pkg
  for pkg in "$@"; do
    if ! compgen -G "$deps/src/$pkg-*/" >/dev/null; then
      say "fetching the Debian source package $pkg"
      (cd "$deps/src" && apt_private source "$pkg") >"$deps/logs/source-$pkg.log" 2>&1 \
        || { cat "$deps/logs/source-$pkg.log"; die "apt-get source $pkg failed"; }
    fi
  done
}

srcdir() { compgen -G "$deps/src/$1-*/" | head -n1 | sed 's:/$::'; }

# Autotools cross configuration shared by GMP, Nettle and MPFR.
autotools_env=(CC="$cc" CXX="$cxx" AR=$host-ar RANLIB=$host-ranlib STRIP=$host-strip
               CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib")

build_gmp() {
  local s; s=$(srcdir gmp)
  # Debian's repacked source drops the manual (doc/); configure still lists its makefile.
  if [[ ! -f $s/doc/Makefile.in ]]; then
    mkdir -p "$s/doc"
    printf 'all install install-strip uninstall check installcheck clean distclean mostlyclean maintainer-clean:\n\t@:\n' \
      >"$s/doc/Makefile.in"
  fi
  rm -rf "$deps/work/gmp" && mkdir -p "$deps/work/gmp" && cd "$deps/work/gmp"
  "$s/configure" --host=$host --prefix="$prefix" --enable-shared --disable-static --enable-cxx \
    --enable-fat "${autotools_env[@]}"
  make -j"$1" && make install
}
build_nettle() {
  local s; s=$(srcdir nettle)
  # Debian's patches leave configure.ac newer than what was generated from it; no autotools here.
  touch "$s/aclocal.m4" && touch "$s/configure" && touch "$s/config.h.in" "$s/stamp-h.in"
  rm -rf "$deps/work/nettle" && mkdir -p "$deps/work/nettle" && cd "$deps/work/nettle"
  "$s/configure" --host=$host --prefix="$prefix" --enable-shared --disable-static \
    --disable-documentation --disable-openssl --enable-fat --libdir="$prefix/lib" "${autotools_env[@]}"
  make -j"$1" && make install
}
build_mpfr() {
  local s; s=$(srcdir mpfr4)
  rm -rf "$deps/work/mpfr" && mkdir -p "$deps/work/mpfr" && cd "$deps/work/mpfr"
  "$s/configure" --host=$host --prefix="$prefix" --enable-shared --disable-static \
    --with-gmp="$prefix" "${autotools_env[@]}"
  make -j"$1" && make install
}
build_flint() {
  local s; s=$(srcdir flint)
  rm -rf "$deps/work/flint" && mkdir -p "$deps/work/flint" && cd "$deps/work/flint"
  cmake -S "$s" -B . -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=ON -DBUILD_TESTING=OFF -DWITH_NTL=OFF -DWITH_ANTIC=OFF \
    -DGMP_INCLUDE_DIRS="$prefix/include" -DGMP_LIBRARIES="$prefix/lib/libgmp.dll.a" \
    -DMPFR_INCLUDE_DIRS="$prefix/include" -DMPFR_LIBRARIES="$prefix/lib/libmpfr.dll.a"
  cmake --build . -j"$1" && cmake --install .
}
build_wxwidgets() {
  local s; s=$(srcdir wxwidgets3.2)
  rm -rf "$deps/work/wxwidgets" && mkdir -p "$deps/work/wxwidgets" && cd "$deps/work/wxwidgets"
  # The MSW port with the base and core libraries only. Debian's repacked source has no bundled
  # zlib, libpng, libjpeg, libtiff or expat: the programs need none of them (no images, no XML).
  "$s/configure" --host=$host --prefix="$prefix" --with-msw --enable-shared --enable-unicode \
    --disable-debug_info --without-opengl --disable-webview --disable-mediactrl --disable-xrc \
    --disable-html --disable-richtext --disable-aui --disable-ribbon --disable-propgrid --disable-stc \
    --disable-sockets --disable-webrequest --disable-svg --without-libtiff --without-liblzma \
    --without-zlib --without-libpng --without-libjpeg --without-expat --with-regex=builtin \
    --disable-debugreport --disable-tests CC="$cc" CXX="$cxx"
  make -j"$1" && make install
}
build_googletest() {
  local s; s=$(srcdir googletest)
  rm -rf "$deps/work/googletest" && mkdir -p "$deps/work/googletest" && cd "$deps/work/googletest"
  cmake -S "$s" -B . -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=OFF \
    -Dgtest_disable_pthreads=OFF -DBUILD_SHARED_LIBS=OFF
  cmake --build . -j"$1" && cmake --install .
}

# Builds one dependency unless it is marked done; its log goes to logs/NAME.log.
build_dep() {
  local name=$1 j=$2 lock
  [[ -f $deps/done/$name ]] && return 0
  # Another run building the same dependency into the same cache is waited for.
  exec {lock}>"$deps/logs/$name.lock"
  flock -n "$lock" || { say "waiting for another run building $name"; flock "$lock"; }
  [[ -f $deps/done/$name ]] && return 0
  say "building $name for $host (-j$j, log $deps/logs/$name.log)"
  local t=$SECONDS
  if (set -e; "build_$name" "$j") >"$deps/logs/$name.log" 2>&1; then
    touch "$deps/done/$name"
    say "$name built in $((SECONDS - t)) s"
  else
    tail -n 40 "$deps/logs/$name.log" >&2
    say "building $name failed (log $deps/logs/$name.log)"
    return 1
  fi
}

export PATH="$prefix/bin:$PATH"
fetch_sources gmp nettle mpfr4 flint wxwidgets3.2 googletest
# wxWidgets (the long one) builds beside the chain GMP -> Nettle, MPFR -> FLINT, each with half the jobs.
half=$(( jobs > 1 ? jobs / 2 : 1 ))
wx_jobs=$half
[[ -f $deps/done/gmp && -f $deps/done/nettle && -f $deps/done/mpfr && -f $deps/done/flint && -f $deps/done/googletest ]] && wx_jobs=$jobs
build_dep wxwidgets "$wx_jobs" & wx_pid=$!
chain_ok=1
for d in gmp nettle mpfr flint googletest; do
  build_dep "$d" "$half" || { chain_ok=0; break; }
done
wait "$wx_pid" || die "wxWidgets did not build"
((chain_ok)) || die "a dependency did not build"
say "dependencies ready in $deps ($((SECONDS - start_seconds)) s)"
[[ $stage_only == deps ]] && exit 0

# --- 3. the project -----------------------------------------------------------------------------
gcc_runtime_dir="$(dirname "$($cxx -print-file-name=libstdc++-6.dll)")"
pthread_dir="$(dirname "$($cxx -print-file-name=libwinpthread-1.dll)")"
[[ -f $gcc_runtime_dir/libstdc++-6.dll && -f $pthread_dir/libwinpthread-1.dll ]] \
  || die "the compiler's runtime DLLs are missing"
# Wine runs the test programs (ctest's test discovery at build time too), with the DLLs from the
# build, the dependencies and the compiler's runtime on its DLL path.
export WINEPREFIX="${QX_WINDOWS_WINEPREFIX:-$root/build-windows/wine}" WINEDEBUG=-all WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml="
winpath() { local p; for p in "$@"; do printf 'Z:%s;' "${p//\//\\}"; done; }
if [[ ! -f $WINEPREFIX/system.reg ]]; then
  say "creating the Wine prefix $WINEPREFIX"
  mkdir -p "$(dirname "$WINEPREFIX")"  # Wine makes the prefix, not the folders above it
  DISPLAY= wineboot -i >/dev/null 2>&1 || true
  # Windows under X run in a virtual desktop that Wine draws itself, title bars included (there
  # is no window manager under Xvfb).
  DISPLAY= wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
  DISPLAY= wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x1024 /f >/dev/null 2>&1
  wineserver -w
fi
# One server for all the runs below (or the one already up). Its first program starts Wine's own
# services, which keep the standard streams they were given: give them none, or ctest and ninja
# would wait for those streams to close.
wine_session() {
  wineserver -p 300 2>/dev/null || true
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}
DISPLAY= wine_session
dll_dirs=("$build/bin" "$prefix/bin" "$prefix/lib" "$gcc_runtime_dir" "$pthread_dir")
export WINEPATH="$(winpath "${dll_dirs[@]}")"

say "configuring and building the project in $build"
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH="" QX_WINDOWS_PREFIX="$prefix"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" \
  -DwxWidgets_CONFIG_EXECUTABLE="$prefix/bin/wx-config" >"$deps/logs/project-configure.log" 2>&1 \
  || { cat "$deps/logs/project-configure.log"; die "cmake configure failed"; }
cmake --build "$build" -j"$jobs"

# --- 4. the release -----------------------------------------------------------------------------
# The DLLs an image imports, found in our directories (the system's own DLLs are not ours to ship).
imports() { $host-objdump -p "$1" | awk '/DLL Name:/{print $3}'; }
find_dll() {
  local d
  for d in "${dll_dirs[@]}"; do [[ -f $d/$1 ]] && { echo "$d/$1"; return 0; }; done
  return 1
}
say "putting the release into $out"
# Only an earlier release's own files are removed: OUTDIR must be new, empty, or hold one (marked
# by .quorix-release, which lists its files).
mkdir -p "$out"
if [[ -f $out/.quorix-release ]]; then
  (cd "$out" && { cat .quorix-release; ls -A -- *.exe *.dll QUORIX.lib QUORIX.def quorix.h README.md LICENSE \
     quorix-*.zip .zip 2>/dev/null; } | while IFS= read -r f; do
     if [[ -n $f && $f != */* ]]; then rm -rf -- "./$f"; fi; done) || true
  rm -f -- "$out/.quorix-release"
fi
[[ -z $(ls -A "$out") ]] || die "$out holds files that are not an earlier release's: choose another OUTDIR"
: >"$out/.quorix-release"
cp "$build/bin/testbench.exe" "$build/bin/workbench.exe" "$out/"
cp "$build/bin/QUORIX.dll" "$build/lib/QUORIX.lib" "$build/quorix/QUORIX.def" "$root/foundation/quorix.h" "$out/"
cp "$root/README.md" "$out/"
[[ -f $root/LICENSE ]] && cp "$root/LICENSE" "$out/"
queue=("$out/testbench.exe" "$out/workbench.exe" "$out/QUORIX.dll")
while ((${#queue[@]})); do
  image=${queue[0]}; queue=("${queue[@]:1}")
  for dll in $(imports "$image"); do
    [[ -f $out/$dll ]] && continue
    if path=$(find_dll "$dll"); then
      cp "$path" "$out/$dll"
      queue+=("$out/$dll")
    fi
  done
done
$host-strip --strip-unneeded "$out"/*.dll "$out"/*.exe
version=$(sed -n 's/^project(quorix VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
zip_name="quorix-$version-windows-x86_64.zip"
(cd "$out" && rm -f "$zip_name" && mkdir -p .zip/QUORIX && cp -- * .zip/QUORIX/ && cd .zip && zip -qr "../$zip_name" QUORIX && cd .. && rm -rf .zip)
if command -v makensis >/dev/null; then
  makensis -V2 -DVERSION="$version" -DSOURCE="$out" -DOUTFILE="$out/quorix-$version-windows-x86_64-setup.exe" \
    "$root/cmake/windows-installer.nsi" >"$deps/logs/nsis.log" 2>&1 || { cat "$deps/logs/nsis.log"; die "makensis failed"; }
fi
(cd "$out" && ls -A | grep -vx '.quorix-release' >.quorix-release) || true
ls -l "$out"

# --- 5. tests under Wine -------------------------------------------------------------------------
failures=()
tests_wanted="${QX_WINDOWS_TESTS:-suites battery cli window}"  # a subset by hand: e.g. "window"
run_step() {  # KEY NAME COMMAND...: runs a test step, remembers a failure
  local key=$1 name=$2; shift 2
  [[ " $tests_wanted " == *" $key "* ]] || { say "skipped: $name"; failures+=("$name (skipped)"); return 0; }
  say "test: $name"
  if "$@"; then say "passed: $name"; else say "FAILED: $name"; failures+=("$name"); fi
}

# The test suites through ctest (the emulator is Wine; the DLLs come from WINEPATH).
ctest_suites() {
  DISPLAY= ctest --test-dir "$build" --output-on-failure \
    -j"$jobs" --timeout 300
}
run_step suites "library and scripted program tests (ctest under Wine)" ctest_suites

# The release runs on its own: nothing but its own folder on the DLL path.
# The summary line it must print: the Linux build's, where one is at hand, else the one that the
# count of the report's test cases gives (one case a one-time test or check, both from the tables).
battery() {
  local log="$build/battery-0.txt" report="$build/battery-0.xml" code=0 expected native wreport
  rm -f "$report"
  wreport=$(winpath "$report"); wreport=${wreport%;}
  (cd "$out" && DISPLAY= WINEPATH= timeout 900 wine ./testbench.exe --battery 0 --junit "$wreport") \
    >"$log" 2>&1 || code=$?
  tr -d '\r' <"$log" | tail -n 5
  [[ $code -eq 0 ]] || { echo "exit code $code"; return 1; }
  native="${QX_BUILD_DIR:-$root/build}/bin/quorix-testbench"
  if [[ -x $native ]]; then
    expected=$(cd "$build" && env -u DISPLAY "$native" --battery 0 --quiet | grep ' tests done, ') || true
  else
    expected=$(python3 -c 'import sys, xml.etree.ElementTree as t
print(" %d tests done,  0 errors" % len(t.parse(sys.argv[1]).getroot().findall(".//testcase")))' "$report") || true
  fi
  [[ -n $expected ]] || { echo "no summary line to compare with"; return 1; }
  tr -d '\r' <"$log" | grep -qxF -- "$expected" || { echo "no summary line \"$expected\""; return 1; }
}
run_step battery "testbench.exe --battery 0" battery

# The other command-line modes from a Windows console (cmd), their output redirected to files.
command_line() {
  local dir="$build/command-line" ok=0 rel
  rm -rf "$dir" && mkdir -p "$dir"
  rel="$(winpath "$out")"; rel=${rel%;}
  (cd "$dir" && DISPLAY= WINEPATH= wine cmd /c "$rel\testbench.exe --version 1>tb-version.txt & \
     $rel\workbench.exe --version 1>wb-version.txt & $rel\testbench.exe --help 1>tb-help.txt & \
     $rel\testbench.exe --bbs 2 1>bbs-log.txt & $rel\testbench.exe --rsa 1 --bits 512 1>rsa-log.txt & \
     $rel\testbench.exe --battery 0 --quiet --junit report.xml 1>battery.txt") >/dev/null 2>&1 || true
  grep -q '^testbench 1.03' "$dir/tb-version.txt" || { echo "testbench --version:"; cat "$dir/tb-version.txt"; ok=1; }
  grep -q '^workbench 1.03' "$dir/wb-version.txt" || { echo "workbench --version:"; cat "$dir/wb-version.txt"; ok=1; }
  grep -q -- '--battery MINUTES' "$dir/tb-help.txt" || { echo "testbench --help:"; cat "$dir/tb-help.txt"; ok=1; }
  [[ $(stat -c %s "$dir/BBS.txt" 2>/dev/null) == 2000 ]] && grep -q 'Data was generated' "$dir/bbs-log.txt" \
    || { echo "testbench --bbs 2: no BBS.txt of 2000 bytes"; cat "$dir/bbs-log.txt"; ok=1; }
  [[ $(stat -c %s "$dir/RSA.txt" 2>/dev/null) == 1000 ]] && grep -q 'Data was generated' "$dir/rsa-log.txt" \
    || { echo "testbench --rsa 1: no RSA.txt of 1000 bytes"; cat "$dir/rsa-log.txt"; ok=1; }
  # No standard handles, as cmd starts a GUI program: the output reaches the console (a pty here)
  # only through the program's attaching to it.
  local attached
  attached=$(cd "$dir" && DISPLAY= WINEPATH= script -qec "wine '$build/tests/windows/no_handles.exe' \
             '$rel\testbench.exe' --version" /dev/null | sed 's/\x1b\[1C/ /g; s/\x1b\[[0-9;?]*[a-zA-Z]//g' | tr -d '\r') || ok=1
  [[ $attached == *"libquorix 1.03"* ]] || { echo "testbench --version with no standard handles printed: $attached"; ok=1; }
  python3 -c 'import sys, xml.etree.ElementTree as t; r = t.parse(sys.argv[1]).getroot();
cases = r.findall(".//testcase"); fails = r.findall(".//failure");
print(len(cases), "JUnit test cases,", len(fails), "failures"); sys.exit(0 if cases and not fails else 1)' "$dir/report.xml" \
    || { echo "testbench --battery 0 --junit: no clean report"; ok=1; }
  return $ok
}
run_step cli "the command-line modes from cmd, redirected to files" command_line

# A program's window: title, place and size in dialog units as Windows lays them out, a
# screenshot, and a clean exit when it is closed.
program_window() {  # PROGRAM (testbench or workbench)
  local name=$1
  local transcript dialog title x y w h code=0
  # The program's own dialog line from a scripted run ("dialog "TITLE" X,Y WxH").
  transcript=$(printf 'close\n' >"$build/close.qxs" && cd "$build" && DISPLAY= wine bin/qxscript.exe "$name" close.qxs | tr -d '\r')
  dialog=$(grep -m1 '^dialog "' <<<"$transcript") || { echo "no dialog line in the transcript"; return 1; }
  title=$(sed 's/^dialog "\(.*\)" [0-9]*,[0-9]* [0-9]*x[0-9]*$/\1/' <<<"$dialog")
  read -r x y w h < <(sed 's/.*" \([0-9]*\),\([0-9]*\) \([0-9]*\)x\([0-9]*\)$/\1 \2 \3 \4/' <<<"$dialog")
  # A program with an "&Exit" button is closed by its letter (Windows' own mnemonics), else by
  # its close box.
  local exit_key
  exit_key=$(sed -n 's/^control [0-9]* button "&\(E\)xit".*/\1/p' <<<"$transcript" | head -n1)
  # A Wine session's desktop takes the display its first program found: a new session with it.
  wineserver -k 2>/dev/null || true
  wineserver -w
  local xvfb_log="$build/xvfb.log" display_file="$build/xvfb.display"
  rm -f "$display_file"
  Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp 9>"$display_file" 2>"$xvfb_log" & local xvfb=$!
  local n=0; while ! grep -q '^[0-9]' "$display_file" 2>/dev/null && ((n++ < 100)); do sleep 0.1; done
  grep -q '^[0-9]' "$display_file" 2>/dev/null || { echo "Xvfb did not start"; cat "$xvfb_log"; return 1; }
  export DISPLAY=":$(head -n1 "$display_file")"
  wine_session
  (cd "$out" && WINEPATH= exec wine "./$name.exe") >"$build/$name.log" 2>&1 & local program=$!
  local check_code=0 check_log="$build/$name-window_check.txt"
  rm -f "$build/$name-window.png"
  # The checker measures, prints, holds the window open three seconds for the screenshot, closes it.
  (cd "$build" && exec wine tests/windows/window_check.exe "$title" "$x" "$y" "$w" "$h" 90 3000 $exit_key) >"$check_log" 2>&1 &
  local checker=$!
  local m=0
  while ((m++ < 1200)) && kill -0 "$checker" 2>/dev/null && ! grep -q '^size ' "$check_log" 2>/dev/null; do sleep 0.1; done
  grep -q '^size ' "$check_log" 2>/dev/null && import -window root "$build/$name-window.png"
  wait "$checker" || check_code=$?
  tr -d '\r' <"$check_log"
  local waited=0
  while kill -0 "$program" 2>/dev/null && ((waited++ < 300)); do sleep 0.1; done
  if kill -0 "$program" 2>/dev/null; then echo "$name.exe did not exit when closed"; kill "$program"; code=1; fi
  wait "$program" || code=$?
  wineserver -k 2>/dev/null || true
  wineserver -w
  kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null || true
  unset DISPLAY
  echo "window check exit code $check_code, $name.exe exit code $code, screenshot $build/$name-window.png"
  [[ -f $build/$name-window.png ]] || { echo "no screenshot"; return 1; }
  [[ $check_code -eq 0 && $code -eq 0 ]]
}
run_step window "workbench.exe window" program_window workbench
run_step window "testbench.exe window" program_window testbench

wineserver -k || true
say "release: $out ($zip_name)"
say "done in $((SECONDS - start_seconds)) s"
if ((${#failures[@]})); then
  printf 'windows.sh: failed: %s\n' "${failures[@]}" >&2
  exit 1
fi
