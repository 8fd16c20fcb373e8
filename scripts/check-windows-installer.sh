#!/usr/bin/env bash
# Checks the Windows installer under Wine, in a Wine prefix of its own (removed afterwards):
#   - a silent install (/S) puts the programs into %LOCALAPPDATA%\Programs\Corvane, the
#     Start-menu shortcuts and the entry under HKCU's Uninstall key, and the installed programs
#     start;
#   - an install over it keeps the user's settings;
#   - the silent uninstaller removes what was installed and leaves the settings, the keys and
#     the saved answers; with /PURGE it removes those too.
# Usage: check-windows-installer.sh <setup.exe> <version>
set -euo pipefail
setup=$(realpath "$1")
version=$2

fail() {
    echo "installer check: $*" >&2
    exit 1
}
scratch=$(mktemp -d)
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
    wineserver -k 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
wine wineboot --init >/dev/null 2>&1 || true
wineserver --wait

# Wine's output has CRLF line ends.
win() { timeout 120 wine "$@" 2>/dev/null | tr -d '\r'; }
localappdata=$(win cmd /c echo %LOCALAPPDATA%)
appdata=$(win cmd /c echo %APPDATA%)
local_u=$(winepath -u "$localappdata")
inst=$local_u/Programs/Corvane
menu=$(winepath -u "$appdata")/Microsoft/Windows/Start\ Menu/Programs/Corvane
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Corvane'
settings_key='HKCU\Software\Pellan\Corvane\Corvane'
installed=(corvane.exe corvane-cli.exe corvane-demo-callbook.exe corvane-prompt.cmd corvane.ico
    README.md uninstall.exe demo/sample.adi demo/stations.txt licenses/README.txt)
shortcuts=(Corvane.lnk "Corvane command prompt.lnk" "Uninstall Corvane.lnk")

install() {
    local t0=$SECONDS
    timeout 120 wine "$setup" /S >/dev/null 2>&1 || fail "the silent install failed"
    wineserver --wait
    echo "installer check: installed in $((SECONDS - t0)) s"
}
# The uninstaller copies itself out of the folder and runs from there: wait for it to end.
uninstall() {
    timeout 120 wine "$inst/uninstall.exe" /S "$@" >/dev/null 2>&1 || fail "the uninstaller failed"
    timeout 120 wineserver --wait || fail "the uninstaller did not end"
}
has_key() { timeout 60 wine reg query "$1" >/dev/null 2>&1; }

# A user of an older version: settings there before the install.
win reg add "$settings_key" /v LastInput /d 'C:\logs\old.adi' /f >/dev/null
mkdir -p "$local_u/Pellan/Corvane"
echo saved >"$local_u/Pellan/Corvane/answers-kept.txt"
echo key >"$local_u/Pellan/Corvane.key"

install
for f in "${installed[@]}"; do [ -f "$inst/$f" ] || fail "$f is not installed in $inst"; done
for f in "${shortcuts[@]}"; do [ -f "$menu/$f" ] || fail "no Start-menu shortcut $f"; done
shown=$(win reg query "$uninstall_key" /v DisplayVersion | sed -n 's/.*REG_SZ[[:space:]]*//p')
[ "$shown" = "$version" ] || fail "the Uninstall key says version '$shown', not $version"
got=$(win "$inst/corvane-cli.exe" --version)
[ "$got" = "corvane-cli $version" ] || fail "the installed corvane-cli says '$got'"
# The command prompt's script finds corvane-cli on its path.
got=$(win cmd /c "$(winepath -w "$inst/corvane-prompt.cmd")" | grep '^corvane-cli' || true)
[ "$got" = "corvane-cli $version" ] || fail "the command prompt does not find corvane-cli ('$got')"

install
kept=$(win reg query "$settings_key" /v LastInput | sed -n 's/.*REG_SZ[[:space:]]*//p')
[ "$kept" = 'C:\logs\old.adi' ] || fail "an install over the last one lost the settings ('$kept')"

uninstall
for f in "${installed[@]}"; do [ ! -e "$inst/$f" ] || fail "the uninstaller left $f"; done
[ ! -e "$inst" ] || fail "the uninstaller left the folder $inst"
[ ! -e "$menu" ] || fail "the uninstaller left the Start-menu folder"
! has_key "$uninstall_key" || fail "the uninstaller left the Uninstall key"
has_key "$settings_key" || fail "the uninstaller removed the settings"
[ -f "$local_u/Pellan/Corvane/answers-kept.txt" ] || fail "the uninstaller removed saved answers"
[ -f "$local_u/Pellan/Corvane.key" ] || fail "the uninstaller removed the password key"

install
uninstall /PURGE
! has_key "$settings_key" || fail "the uninstaller with /PURGE left the settings"
[ ! -e "$local_u/Pellan/Corvane" ] || fail "the uninstaller with /PURGE left the saved answers"
[ ! -e "$local_u/Pellan/Corvane.key" ] || fail "the uninstaller with /PURGE left the password key"
echo "installer check: install, install over it, uninstall and uninstall with /PURGE as expected"
