#!/usr/bin/env bash
# Checks that the Windows build, run under Wine, gives what the Linux build gives, byte for byte:
#  1. the demo: corvane-cli.exe against corvane-demo-callbook.exe on the bundled sample (the
#     run scripts/demo.sh makes: login, then every policy Yes), against the same run of the
#     Linux programs: the filled log, standard output and error, the exit status, and the
#     record-by-record differences corvane-adif-diff shows;
#  2. every log of the project's own (tests/data/adif, tests/data/bad) under scripts/
#     compare-runs.sh's policy sets and modes, the Linux build against the Windows one.
#   bash scripts/compare-windows.sh [LINUX_BUILD_DIR [WINDOWS_BUILD_DIR]]
# (defaults build/release and build/windows, both built beforehand). Prints one line per
# difference and exits 1 when there is any.
set -euo pipefail
cd "$(dirname "$0")/.."
linux=$(realpath "${1:-build/release}")
windows=$(realpath "${2:-build/windows}")
for program in src/cli/corvane-cli tools/corvane-demo-callbook tools/corvane-adif-diff; do
    [ -x "$linux/$program" ] || { echo "compare-windows: no $linux/$program" >&2; exit 2; }
    [ -f "$windows/$program.exe" ] || { echo "compare-windows: no $windows/$program.exe" >&2; exit 2; }
done

source scripts/demo-callbook.sh
unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY
export WINEPREFIX="$work/wine-prefix" WINEDEBUG=-all
wine wineboot --init >/dev/null 2>&1

# One demo run into $work/demo-$4: $1 the build, $2 how its programs start ("" or "wine"), $3
# ".exe" or "".
demo_run() {
    local bin=$1 runner=$2 exe=$3 dir=$work/demo-$4
    mkdir -p "$dir/config/Pellan" "$dir/cache"
    cp tools/demo/sample.adi tools/demo/stations.txt "$dir/"
    server_pid=""
    # shellcheck disable=SC2086  # no runner: no word
    start_demo_callbook $runner "$bin/tools/corvane-demo-callbook$exe" "$dir/stations.txt"
    (
        cd "$dir"
        export XDG_CONFIG_HOME="$dir/config" XDG_CACHE_HOME="$dir/cache"
        if [ -n "$runner" ]; then  # the folders as a Windows program names them
            XDG_CONFIG_HOME="Z:${XDG_CONFIG_HOME//\//\\}" XDG_CACHE_HOME="Z:${XDG_CACHE_HOME//\//\\}"
        fi
        printf '[Services]\nQRZ=http://127.0.0.1:%s\nHamQTH=http://127.0.0.1:%s\n' "$port" \
            "$port" >config/Pellan/Corvane.conf
        local rc=0
        printf 'demo\n' | $runner "$bin/src/cli/corvane-cli$exe" login --site QRZ.com --user DEMO \
            --password-stdin >login.stdout 2>login.stderr || rc=$?
        echo "$rc" >login.status
        rc=0
        $runner "$bin/src/cli/corvane-cli$exe" --overwrite --grid Yes --county Yes --state Yes \
            --dxcc Yes --cq Yes --qth Yes --name Yes --latlong Yes sample.adi filled.adi \
            </dev/null >stdout 2>stderr || rc=$?
        echo "$rc" >status
        rc=0
        $runner "$bin/tools/corvane-adif-diff$exe" --stations stations.txt sample.adi filled.adi \
            >diff.stdout 2>diff.stderr || rc=$?
        echo "$rc" >diff.status
        rm -rf config cache
    )
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=""
}

demo_run "$linux" "" "" linux
demo_run "$windows" wine .exe windows
status=0
if diff -r "$work/demo-linux" "$work/demo-windows" >"$work/demo.diff"; then
    echo "demo: the Windows build's run equals the Linux one"
else
    echo "DIFFERS: the demo"
    head -n 40 "$work/demo.diff"
    status=1
fi
wineserver -k 2>/dev/null || true

bash scripts/compare-runs.sh "$linux" "$windows" tests/data/adif/*.adi tests/data/bad/* || status=1
exit "$status"
