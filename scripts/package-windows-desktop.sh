#!/usr/bin/env bash
# Packs the Windows build with the desktop program (called by scripts/build-windows.sh after the
# build): the portable zip and the installer, with the same files,
#     dist/Corvane-<version>-win64.zip
#     dist/Corvane-<version>-win64-setup.exe   (NSIS, resources/windows/installer.nsi)
# then checks the installer under Wine (scripts/check-windows-installer.sh).
#
# Usage: package-windows-desktop.sh <build folder> <version> <licences folder>
# The licences folder is the one the command line's zip carries (its README.txt is rewritten
# here to name the desktop program and Qt Gui and Widgets too).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bin=$1 version=$2 licenses=$3
host=x86_64-w64-mingw32

if ! command -v makensis >/dev/null; then
    echo "[windows] installing nsis"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends nsis >/dev/null
fi

name=Corvane-$version-win64
stage=$bin/package/$name
rm -rf "$stage" && mkdir -p "$stage/demo"
programs=("$bin/src/ui/corvane.exe" "$bin/src/cli/corvane-cli.exe"
    "$bin/tools/corvane-demo-callbook.exe")
for exe in "${programs[@]}"; do
    # Qt is linked in statically with the windows platform plugin: no DLL of Qt, of a library or
    # of the compiler's runtime may be needed beside the program.
    foreign=$($host-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' |
        grep -iE '^(lib|qt|icu|sqlite|sodium|curl)' || true)
    if [ -n "$foreign" ]; then
        echo "$exe needs DLLs that are not part of Windows: $foreign" >&2
        exit 1
    fi
    # The build keeps its debugging information; the handed-out copy goes without it.
    $host-strip -o "$stage/$(basename "$exe")" "$exe"
done
cp resources/windows/corvane.ico README.md "$stage/"
cp tools/demo/sample.adi tools/demo/stations.txt "$stage/demo/"
cp -r "$licenses" "$stage/licenses"
sed -i -e '1s/.*/Libraries linked into corvane.exe, corvane-cli.exe and corvane-demo-callbook.exe/' \
    -e '2s/.*/=================================================================================/' \
    -e 's/Qt Core \([^,]*\), LGPL-3.0/Qt Core, Gui and Widgets \1 with the windows platform plugin, LGPL-3.0/' \
    "$stage/licenses/README.txt"
# The command prompt of the Start menu: corvane-cli on the path, in the user's own folder.
printf '%s\r\n' '@echo off' 'set "PATH=%~dp0;%PATH%"' 'cd /d "%USERPROFILE%"' \
    'echo Corvane %~dp0' 'corvane-cli --version' 'echo Type corvane-cli --help for the options.' \
    >"$stage/corvane-prompt.cmd"

mkdir -p dist
rm -f "dist/$name.zip" "dist/$name-setup.exe"
(cd "$bin/package" && zip -q -X -r "$root/dist/$name.zip" "$name")
makensis -V2 -DVERSION="$version" -DSTAGE="$(realpath "$stage")" -DOUTFILE="$root/dist/$name-setup.exe" \
    resources/windows/installer.nsi

bash scripts/check-windows-installer.sh "dist/$name-setup.exe" "$version"
echo "[windows] dist/$name.zip ($(du -h "dist/$name.zip" | cut -f1)), dist/$name-setup.exe ($(du -h "dist/$name-setup.exe" | cut -f1))"
