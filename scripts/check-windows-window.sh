#!/usr/bin/env bash
# The desktop program's end-to-end check under Wine: corvane.exe of the Windows build, on a
# virtual screen (xvfb-run), fills the bundled sample log from corvane-demo-callbook.exe on
# 127.0.0.1 through its window (the paths typed into its fields as Windows paths with a drive
# letter, Autofill pressed; driven with xdotool), and the filled log must equal, byte for byte,
# the Linux demo's (scripts/demo.sh: corvane-cli, every policy Yes). The window's settings are
# the command line's: the login made with corvane-cli.exe and the policies written to the
# registry are what the window uses.
#
# Also keeps the window's picture under Wine at 96 and 144 DPI in docs/ when CORVANE_WINE_SHOTS=1
# (docs/windows-main-window-96dpi.png, -144dpi.png).
#
#   bash scripts/check-windows-window.sh [LINUX_BUILD_DIR [WINDOWS_BUILD_DIR]]
# (defaults build/release and build/windows, both built beforehand, the Windows one with the
# desktop program). CORVANE_WINDOW_CHECK_CLI names the corvane-cli.exe that logs in (default:
# the Windows build's own).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
linux=$(realpath "${1:-build/release}")
windows=$(realpath "${2:-build/windows}")
for program in "$linux/src/cli/corvane-cli" "$windows/src/ui/corvane.exe" \
    "$windows/src/cli/corvane-cli.exe" "$windows/tools/corvane-demo-callbook.exe"; do
    [ -f "$program" ] || { echo "check-windows-window: no $program" >&2; exit 2; }
done
for tool in xvfb-run xdotool; do
    command -v "$tool" >/dev/null || { echo "check-windows-window: $tool is missing" >&2; exit 2; }
done

# Every Wine program of the check runs on one virtual screen: Wine's first program of a prefix
# makes the desktop the later ones share, so one started without a screen would leave the
# window without one too.
if [ -z "${CORVANE_WINDOW_CHECK_SCREEN:-}" ]; then
    CORVANE_WINDOW_CHECK_SCREEN=1 exec xvfb-run -a -s "-screen 0 1280x800x24" \
        bash "$0" "$linux" "$windows"
fi
source scripts/demo-callbook.sh
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY
fail() {
    echo "check-windows-window: $*" >&2
    exit 1
}

# The Linux demo's output, as scripts/demo.sh makes it.
mkdir -p "$work/linux/config/Pellan" "$work/linux/cache"
(
    export XDG_CONFIG_HOME="$work/linux/config" XDG_CACHE_HOME="$work/linux/cache"
    start_demo_callbook "$linux/tools/corvane-demo-callbook" tools/demo/stations.txt
    printf '[Services]\nQRZ=http://127.0.0.1:%s\nHamQTH=http://127.0.0.1:%s\n' "$port" "$port" \
        >"$XDG_CONFIG_HOME/Pellan/Corvane.conf"
    printf 'demo\n' | "$linux/src/cli/corvane-cli" login --site QRZ.com --user DEMO \
        --password-stdin >/dev/null
    "$linux/src/cli/corvane-cli" --overwrite --grid Yes --county Yes --state Yes --dxcc Yes \
        --cq Yes --qth Yes --name Yes --latlong Yes tools/demo/sample.adi "$work/linux/filled.adi" \
        </dev/null >/dev/null
    kill "$server_pid"
)

# The Windows side: a Wine prefix of its own, the demo callbook, the login through corvane-cli.exe
# and the policies (index 1: Yes) in the registry, where both programs keep their settings.
export WINEPREFIX="$work/wine-prefix" WINEDEBUG=-all
wine wineboot --init >/dev/null 2>&1
mkdir -p "$work/win"
cp tools/demo/sample.adi "$work/win/"
start_demo_callbook wine "$windows/tools/corvane-demo-callbook.exe" "$(winepath -w tools/demo/stations.txt 2>/dev/null)"
for site in QRZ HamQTH; do
    wine reg add 'HKCU\Software\Pellan\Corvane\Services' /v "$site" /d "http://127.0.0.1:$port" \
        /f >/dev/null 2>&1
done
for selector in Grid County State DXCC CQ QTH Name LatLong; do
    wine reg add 'HKCU\Software\Pellan\Corvane\Corvane' /v "$selector" /t REG_DWORD /d 1 /f \
        >/dev/null 2>&1
done
cli=${CORVANE_WINDOW_CHECK_CLI:-$windows/src/cli/corvane-cli.exe}
printf 'demo\n' | wine "$cli" login --site QRZ.com --user DEMO \
    --password-stdin >"$work/login.out" 2>&1 || fail "the login through corvane-cli.exe failed: $(cat "$work/login.out")"
input=$(winepath -w "$work/win/sample.adi" 2>/dev/null)
output=$(winepath -w "$work/win/filled.adi" 2>/dev/null)

# The window with its paths typed in: $1 = fill presses Autofill and waits for the output, else
# the screen goes to the PNG file $1.
window() {
    local what=$1 main="" app
    wine "$windows/src/ui/corvane.exe" >/dev/null 2>&1 &
    app=$!
    for _ in $(seq 240); do
        main=$(xdotool search --onlyvisible --name '^Corvane v' 2>/dev/null | head -n 1 || true)
        [ -z "$main" ] || break
        sleep 0.5
    done
    [ -n "$main" ] || fail "the window did not open"
    sleep 1
    xdotool windowfocus --sync "$main"
    # The input field has the focus; the output field is two tabs on.
    xdotool type --delay 20 "$input"
    xdotool key Tab Tab
    xdotool type --delay 20 "$output"
    sleep 1
    if [ "$what" = fill ]; then
        xdotool key alt+a
        # The output gets its name when the run has written it whole.
        for _ in $(seq 600); do
            [ -f "$work/win/filled.adi" ] && break
            sleep 0.1
        done
        sleep 1
    else
        import -window root "$what"
    fi
    xdotool key alt+x 2>/dev/null || true
    for _ in $(seq 100); do
        kill -0 "$app" 2>/dev/null || break
        sleep 0.1
    done
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
}

start=$SECONDS
window fill
[ -f "$work/win/filled.adi" ] || fail "the window wrote no output"
if ! cmp -s "$work/linux/filled.adi" "$work/win/filled.adi"; then
    diff <(od -c "$work/linux/filled.adi") <(od -c "$work/win/filled.adi") | head -n 20 >&2
    fail "the window's output differs from the Linux demo's"
fi
echo "check-windows-window: corvane.exe filled the sample through its window under Wine, byte for byte as the Linux demo ($(wc -c <"$work/win/filled.adi") bytes, $((SECONDS - start)) s)"

if [ "${CORVANE_WINE_SHOTS:-0}" = 1 ]; then
    rm -f "$work/win/filled.adi"
    for dpi in 96 144; do
        # Wine takes its DPI from the registry when its desktop starts.
        wineserver -k 2>/dev/null || true
        wineserver --wait 2>/dev/null || true
        wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
            >/dev/null 2>&1
        window "$work/shot-$dpi.png"
        # The window alone, cut out of the screen (Wine draws no frame without a window manager).
        convert "$work/shot-$dpi.png" -trim +repage "$root/docs/windows-main-window-${dpi}dpi.png"
    done
    echo "check-windows-window: docs/windows-main-window-96dpi.png, -144dpi.png"
fi
