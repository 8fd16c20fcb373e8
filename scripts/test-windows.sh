#!/usr/bin/env bash
# Runs every test of the Windows build (the core modules and corvane-cli) under Wine: CTest with
# Wine as the emulator (the windows presets), the fake services on 127.0.0.1 started by the
# tests as on Linux. Builds with the windows preset first when needed (the libraries from
# scripts/build-windows-deps.sh, cached outside the clone). Then compares the Windows build's
# runs with the Linux build's, byte for byte (scripts/compare-windows.sh: the demo, and every
# log of tests/data; the Linux build is made with scripts/build.sh when build/release has none).
# When the build has the desktop program, its window tests (offscreen platform) run with the
# others, and scripts/check-windows-window.sh fills the sample log through the real window on a
# virtual screen and compares it with the Linux demo's.
# Prints a summary and exits non-zero when a test failed, a run differed or the time limit
# passed.
#
#   CORVANE_WINE_TEST_MINUTES  time limit of the whole test run (default 60)
#   CORVANE_TEST_JOBS          tests run at once (default: the cores, at most 8)
#   CORVANE_WINE_COMPARE=0     leaves the comparison with the Linux build out
#   WINEPREFIX                 the Wine prefix (default build/windows/wine-prefix, made on the
#                              first run: the tests share no state with the user's own prefix)
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/windows
minutes=${CORVANE_WINE_TEST_MINUTES:-60}
cores=$(nproc)
jobs=${CORVANE_TEST_JOBS:-$((cores < 8 ? cores : 8))}

export WINEPREFIX=${WINEPREFIX:-$PWD/$build/wine-prefix}
export WINEDEBUG=${WINEDEBUG:--all}
# No window system is needed for console programs; keep Wine from looking for one.
unset DISPLAY WAYLAND_DISPLAY

if [[ ! -f $build/build.ninja ]]; then
    bash scripts/build-windows-deps.sh
    cmake --preset windows ${CORVANE_WERROR:+-DCORVANE_WERROR=$CORVANE_WERROR}
fi
cmake --build --preset windows -j"$jobs"

# The first start of Wine makes the prefix (some seconds); done once here, not by the first
# tests at once.
mkdir -p "$WINEPREFIX"
if [[ ! -f $WINEPREFIX/system.reg ]]; then
    echo "test-windows: making the Wine prefix $WINEPREFIX"
    wine wineboot --init >/dev/null 2>&1 || true
fi
wineserver --wait 2>/dev/null || true
# One server for the whole run, and Wine's own services started once, here, with their output
# on /dev/null: a service started by a test inherits that test's output pipe and keeps it open,
# and CTest waits for the pipe's end (seconds, or for ever with a server that stays).
wineserver --persistent </dev/null >/dev/null 2>&1
trap 'wineserver -k 2>/dev/null || true' EXIT
wine cmd /c exit </dev/null >/dev/null 2>&1

log=$build/test-windows.log
start=$SECONDS
{
    status=0
    # A test is run up to three times: under load, Wine now and then fails to start a program
    # at all (no output, 0.00 s), which says nothing about the test; a test that fails every
    # time still fails the run, and the summary names each test that needed another try.
    timeout --kill-after=30 "${minutes}m" \
        ctest --preset windows -j"$jobs" --repeat until-pass:3 \
        --output-junit test-windows.xml || status=$?
    echo "$status" >"$log.status"
} 2>&1 | tee "$log"
status=$(cat "$log.status")
elapsed=$((SECONDS - start))
# Ends the wine server of this prefix only, with whatever a test left behind in it.
wineserver -k 2>/dev/null || true

echo
echo "test-windows: summary ($((elapsed / 60)) min $((elapsed % 60)) s, $jobs at once)"
grep -E '^[0-9]+% tests passed' "$log" || true
skipped=$(grep -c '(Skipped)' "$log" || true)
failed=$(sed -n '/The following tests FAILED:/,$p' "$log" | grep -cE '^\s+[0-9]+ - ' || true)
echo "  skipped: $skipped (each says why: see $build/test-windows.xml), failed: $failed"
# The tests that failed once and passed on a later try (CTest prints each try's line).
retried=$(grep -E 'Test +#[0-9]+: .*\*\*\*(Failed|Exception|Timeout)' "$log" |
    sed -E 's/.*Test +#[0-9]+: ([^ ]+) .*/\1/' | sort -u |
    while read -r name; do
        grep -qE "Test +#[0-9]+: $name \.+ +Passed" "$log" && echo "$name"
    done || true)
if [[ -n $retried ]]; then
    echo "  passed only on a later try:"
    printf '    %s\n' $retried
fi
if [[ $status -eq 124 ]]; then
    echo "test-windows: the time limit of $minutes minutes passed" >&2
    exit 1
fi
if [[ $status -ne 0 ]]; then
    sed -n '/The following tests FAILED:/,$p' "$log" >&2
    exit 1
fi

if [[ ${CORVANE_WINE_COMPARE:-1} != 0 ]]; then
    [[ -x build/release/src/cli/corvane-cli ]] || bash scripts/build.sh
    echo
    echo "test-windows: the Windows build's runs against the Linux build's"
    start=$SECONDS
    compared=0
    bash scripts/compare-windows.sh build/release "$build" || compared=$?
    echo "test-windows: comparison took $(((SECONDS - start) / 60)) min $(((SECONDS - start) % 60)) s"
    [[ $compared -eq 0 ]] || { echo "test-windows: the runs differ" >&2; exit 1; }
fi

if grep -q '^CORVANE_BUILD_GUI:BOOL=ON' "$build/CMakeCache.txt"; then
    [[ -x build/release/src/cli/corvane-cli ]] || bash scripts/build.sh
    echo
    echo "test-windows: the desktop program's window under Wine"
    bash scripts/check-windows-window.sh build/release "$build"
fi
