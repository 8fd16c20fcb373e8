#!/usr/bin/env bash
# Takes the desktop program's pictures in docs/: the main window, the Settings dialog, Field
# Replacement and the review window, each at 96 DPI (scale 1) and at 144 DPI (scale 1.5), on a
# 1280x800 virtual screen (xvfb-run), driven with xdotool and captured with ImageMagick's
# import. The program runs against the bundled demo callbook on 127.0.0.1, with throw-away
# settings.
#
#   BUILD_DIR  build tree (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build/release}
cmake --build "$build_dir" --target corvane corvane-cli corvane-demo-callbook >/dev/null
source scripts/demo-callbook.sh

export XDG_CONFIG_HOME="$work/config"
export XDG_CACHE_HOME="$work/cache"
unset DBUS_SESSION_BUS_ADDRESS
start_demo_callbook "$build_dir/tools/corvane-demo-callbook" tools/demo/stations.txt

# Grid, DXCC and Name on Ask, so the run asks about the demo log's logged values.
mkdir -m 700 -p "$XDG_CONFIG_HOME/Pellan"
(umask 077; printf '[Corvane]\nGrid=2\nDXCC=2\nName=2\nCacheDays=0\n[Services]\nQRZ=http://127.0.0.1:%s\nHamQTH=http://127.0.0.1:%s\n' \
    "$port" "$port" >"$XDG_CONFIG_HOME/Pellan/Corvane.conf")
printf 'demo\n' | "$build_dir/src/cli/corvane-cli" login --site QRZ.com --user DEMO \
    --password-stdin >/dev/null
cp tools/demo/sample.adi "$work/sample.adi"

# One session on a virtual screen: NAME SCALE. Waits for each window by its title, captures it,
# and leaves the program by its process number.
shoot() {
    xvfb-run -a -s "-screen 0 1280x800x24 -dpi 96" bash -s "$@" <<'SESSION'
set -euo pipefail
name=$1 scale=$2 bin=$3 work=$4
export QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale
wait_window() { xdotool search --sync --onlyvisible --name "$1" | head -n 1; }
capture() { sleep 1; import -window "$1" "docs/$2-$name.png"; }

"$bin/src/ui/corvane" 2>/dev/null &
app=$!
main=$(wait_window '^Corvane v')
xdotool windowfocus --sync "$main"
xdotool type --delay 5 "$work/sample.adi"
xdotool key Tab Tab
xdotool type --delay 5 "$work/filled.adi"
capture "$main" main-window

xdotool key alt+t s
settings=$(wait_window '^Settings$')
capture "$settings" settings
xdotool key Escape
sleep 0.5

xdotool windowfocus --sync "$main"
xdotool key alt+a
replace=$(wait_window '^Field Replacement')
capture "$replace" field-replacement
kill "$app"; wait "$app" 2>/dev/null || true

"$bin/src/ui/corvane" 2>/dev/null &
app=$!
main=$(wait_window '^Corvane v')
xdotool windowfocus --sync "$main"
xdotool type --delay 5 "$work/sample.adi"
xdotool key alt+v alt+a
review=$(wait_window '^Review')
capture "$review" review
kill "$app"; wait "$app" 2>/dev/null || true
SESSION
}

shoot 96dpi 1 "$build_dir" "$work"
shoot 144dpi 1.5 "$build_dir" "$work"
ls docs/*-96dpi.png docs/*-144dpi.png
