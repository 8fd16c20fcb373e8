#!/usr/bin/env bash
# One command from a fresh Debian 12 machine to the 64-bit Windows build of the command line:
# installs the cross compiler, Wine and zip from Debian when missing, cross-builds the libraries
# (scripts/build-windows-deps.sh, cached outside the clone, so a later run rebuilds none), then
# configures and builds the project with the windows preset (build/windows: programs and tests),
# and packs
#     dist/Corvane-<version>-win64-cli.zip
# with corvane-cli.exe, corvane-demo-callbook.exe and the demo files, the README, and the
# licences of every library linked into the programs. With CORVANE_WINDOWS_DESKTOP=1 it also
# builds corvane.exe (Qt Gui and Widgets, static, with the windows platform plugin) and makes
#     dist/Corvane-<version>-win64.zip and dist/Corvane-<version>-win64-setup.exe
# (scripts/package-windows-desktop.sh, which checks the installer under Wine).
#
# Environment: CORVANE_WERROR=ON makes compiler warnings errors (CI); CORVANE_BUILD_JOBS the
# parallel jobs (default: the cores, at most 8); CORVANE_WINDOWS_DESKTOP=1 adds the desktop
# program, the installer and the full zip (off by default: Qt Gui and Widgets take a first build
# of about 40 minutes on two cores instead of 11, beyond CI's time); what
# scripts/build-windows-deps.sh reads.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

say() { printf '[windows] %s\n' "$*"; }
cores=$(nproc)
jobs=${CORVANE_BUILD_JOBS:-$((cores < 8 ? cores : 8))}
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# The compiler and Wine come with the libraries' script; the zip needs zip and unzip.
if ! command -v zip >/dev/null || ! command -v unzip >/dev/null; then
    say "installing zip, unzip"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends zip unzip >/dev/null
fi

desktop=${CORVANE_WINDOWS_DESKTOP:-0}
gui=OFF
if [ "$desktop" != 0 ]; then
    gui=ON
    export CORVANE_WINDEPS_QT=widgets
fi
t0=$(date +%s)
bash scripts/build-windows-deps.sh
t1=$(date +%s)
# The prefix the libraries' script has just finished (Qt Core alone and Qt with Widgets have
# prefixes of their own), unless one is named.
windeps_prefix=${CORVANE_WINDEPS_PREFIX:-$(readlink -f "${CORVANE_WINDEPS_DIR:-$HOME/.cache/corvane/windeps}/current")/prefix}

# A build folder configured against another prefix starts afresh: CMake keeps the package
# folders it found (Qt6_DIR and the rest) and would go on linking the other prefix's libraries.
fresh=()
cached=$(sed -n 's/^Qt6_DIR:PATH=//p' build/windows/CMakeCache.txt 2>/dev/null || true)
[ -z "$cached" ] || [[ $cached == "$windeps_prefix"/* ]] || fresh=(--fresh)
cmake "${fresh[@]}" --preset windows -DCORVANE_WERROR="${CORVANE_WERROR:-OFF}" \
    -DCORVANE_BUILD_GUI="$gui" -DCORVANE_WINDEPS_PREFIX="$windeps_prefix" >/dev/null
cmake --build --preset windows -j"$jobs"
t2=$(date +%s)

version=$(sed -n 's/^project(Corvane VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=Corvane-$version-win64-cli
bin=build/windows
prefix=$(sed -n 's/^CORVANE_WINDEPS_PREFIX:PATH=//p' "$bin/CMakeCache.txt")
stage=$bin/package/$name
rm -rf "$bin/package" && mkdir -p "$stage/demo" "$stage/licenses"

programs=("$bin/src/cli/corvane-cli.exe" "$bin/tools/corvane-demo-callbook.exe")
# Each program is one file: it may import Windows' own DLLs only, none of a library or of the
# compiler's runtime (those are linked in statically).
for exe in "${programs[@]}"; do
    foreign=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' |
        grep -iE '^(lib|qt|icu|sqlite|sodium|curl)' || true)
    if [ -n "$foreign" ]; then
        echo "$exe needs DLLs that are not part of Windows: $foreign" >&2
        exit 1
    fi
done
# The build keeps its debugging information (RelWithDebInfo); the zip's programs go without.
for exe in "${programs[@]}"; do
    x86_64-w64-mingw32-strip -o "$stage/$(basename "$exe")" "$exe"
done
cp README.md "$stage/"
cp tools/demo/sample.adi tools/demo/stations.txt "$stage/demo/"

# Licences: each library's own files and Debian's copyright file, as the libraries' build kept
# them; the compiler's runtime (libstdc++, libgcc, winpthreads), linked in statically, from the
# cross compiler's packages.
cp -r "$prefix/share/licenses/." "$stage/licenses/"
for pkg in gcc-mingw-w64-base mingw-w64-common; do
    mkdir -p "$stage/licenses/$pkg"
    cp "/usr/share/doc/$pkg/copyright" "$stage/licenses/$pkg/debian-copyright"
done
qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
cat >"$stage/licenses/README.txt" <<EOF
Libraries linked into corvane-cli.exe and corvane-demo-callbook.exe
====================================================================

Each folder here holds the licence files of one library, as its source package carries them, and
Debian's copyright file of that package (debian-copyright), which names every part and licence.

  qt6-base       Qt Core $qt_version, LGPL-3.0 (folder LICENSES, file debian-copyright)
  icu            ICU, the Unicode licence (ICU)
  curl           libcurl, the curl licence (MIT-like)
  sqlite3        SQLite, public domain
  libsodium      libsodium, ISC licence
  cli11          CLI11, BSD-3-Clause
  cpp-httplib    cpp-httplib, MIT licence
  gcc-mingw-w64-base, mingw-w64-common
                 the compiler's runtime linked into the programs: libstdc++ and libgcc
                 (GPL-3.0 with the GCC Runtime Library Exception), winpthreads and the
                 mingw-w64 runtime (MIT and ZPL-like licences)

Qt is linked statically. Under the LGPL you may change Qt and use the changed Qt with these
programs: the Qt source used here is Debian's source package qt6-base, version $qt_version
(https://deb.debian.org/debian/pool/main/q/qt6-base/, or "apt-get source qt6-base=$qt_version"
on Debian 12), and the Corvane source of this release with its scripts/build-windows.sh links
the programs again against a Qt you built yourself (scripts/build-windows-deps.sh builds Qt from
that source; change its recipe to use yours).
EOF

mkdir -p dist
rm -f "dist/$name.zip"
(cd "$bin/package" && zip -q -X -r "$root/dist/$name.zip" "$name")
# The packed program starts on its own, outside the build folder.
export WINEPREFIX=${WINEPREFIX:-$root/$bin/wine-prefix} WINEDEBUG=${WINEDEBUG:--all}
check=$(mktemp -d)
trap 'rm -rf "$check"' EXIT
(cd "$check" && unzip -q "$root/dist/$name.zip")
got=$(wine "$check/$name/corvane-cli.exe" --version 2>/dev/null | tr -d '\r')
if [ "$got" != "corvane-cli $version" ]; then
    echo "the packed corvane-cli.exe says '$got', not 'corvane-cli $version'" >&2
    exit 1
fi
t3=$(date +%s)
if [ "$desktop" != 0 ]; then
    bash scripts/package-windows-desktop.sh "$bin" "$version" "$stage/licenses"
fi
say "dist/$name.zip ($(du -h "dist/$name.zip" | cut -f1)): libraries $((t1 - t0)) s, build $((t2 - t1)) s, zip $((t3 - t2)) s"
