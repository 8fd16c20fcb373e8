#!/usr/bin/env bash
# Runs two builds of corvane-cli over the same logs under the same policy sets against one demo
# callbook on 127.0.0.1 and compares everything a user gets: the output log, the plan and report
# CSVs, standard output, standard error and the exit status. For changes that must not change
# behaviour: build the old commit, build the new one, then
#   bash scripts/compare-runs.sh OLD_BUILD_DIR NEW_BUILD_DIR [LOG...]
# Without LOGs it takes the project's own logs, the bad inputs and, when present, the corpus
# beside the clone. Prints one line per difference and exits 1 when there is any.
# COMPARE_NEW_FLAGS holds options given to the new build's runs only (e.g. "--no-value-checks",
# an option that switches a new rule off where the old build has no such option).
# A build folder holding a Windows build (src/cli/corvane-cli.exe, as build/windows does) is
# run under Wine, in a prefix of its own made for the comparison, with its settings and saved
# answers in the same fresh folders as the other build's (XDG_CONFIG_HOME and XDG_CACHE_HOME,
# named as Windows names them). The demo callbook is the other build's (or, with two Windows
# builds, the new one's under Wine).
# COMPARE_POLICIES and COMPARE_MODES pick some of the policy sets and modes by name.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 2 ] || { echo "usage: $0 OLD_BUILD_DIR NEW_BUILD_DIR [LOG...]" >&2; exit 2; }
old=$(realpath "$1")
new=$(realpath "$2")
shift 2
logs=("$@")
if [ ${#logs[@]} -eq 0 ]; then
    logs=(tools/demo/sample.adi tests/data/adif/*.adi tests/data/bad/*)
    corpus=${CORVANE_FIXTURES_DIR:-../shared/fixtures}/adif
    [ -d "$corpus" ] && logs+=("$corpus"/*.adi)
fi

source scripts/demo-callbook.sh
unset DBUS_SESSION_BUS_ADDRESS

is_windows() { [ -f "$1/src/cli/corvane-cli.exe" ]; }
# A folder as a Windows program under Wine names it (drive Z: is the root of the file system).
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
cli_of() {
    if is_windows "$1"; then echo "wine $1/src/cli/corvane-cli.exe"; else echo "$1/src/cli/corvane-cli"; fi
}
if is_windows "$old" || is_windows "$new"; then
    export WINEPREFIX="$work/wine-prefix" WINEDEBUG=-all
    unset DISPLAY WAYLAND_DISPLAY
    wine wineboot --init >/dev/null 2>&1
fi

# Fictional stations for every call the logs hold: two in three are found, with values in several
# scripts so transliteration and every field group are exercised; the rest are "not found".
grep -a -o -i -h -E '<call:[0-9]+(:[a-z])?>[^<[:space:]]+' "${logs[@]}" 2>/dev/null |
    sed -E 's/^<[^>]*>//' | tr 'a-z' 'A-Z' | sort -u |
    awk '{
        h = 0; for (i = 1; i <= length($0); i++) h = (h * 31 + index("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ/", substr($0, i, 1))) % 100003
        if (h % 3 == 2) next
        split("Ada|Käthe|Łukasz|Дмитрий|Bob|Zoë", names, "|")
        printf "call=%s\nfname=%s\nname=Station%d\naddr1=%d Sample Road\naddr2=Town%d\n", $0, names[h % 6 + 1], h % 97, h % 50, h % 13
        printf "state=S%d\ncounty=County%d\ncountry=Land%d\ndxcc=%d\n", h % 7, h % 11, h % 5, h % 300 + 1
        printf "grid=%c%c%d%d%c%c\ncqzone=%d\nituzone=%d\nlat=%d.%03d\nlon=-%d.%03d\n", 65 + h % 18, 65 + h % 17, h % 10, h % 7, 97 + h % 24, 97 + h % 23, h % 40 + 1, h % 90 + 1, h % 80, h % 1000, h % 170, h % 997
        if (h % 2) printf "email=op%d@example.invalid\nqslmgr=VIA%d\n", h, h % 9
        printf "\n"
    }' >"$work/stations.txt"

if ! is_windows "$new"; then
    start_demo_callbook "$new/tools/corvane-demo-callbook" "$work/stations.txt"
elif ! is_windows "$old"; then
    start_demo_callbook "$old/tools/corvane-demo-callbook" "$work/stations.txt"
else
    start_demo_callbook wine "$new/tools/corvane-demo-callbook.exe" "$work/stations.txt"
fi

policies=(
    "all-No|"
    "all-Yes|--grid Yes --county Yes --state Yes --dxcc Yes --cq Yes --qth Yes --name Yes --latlong Yes"
    "mixed|--grid Yes --county No --state Yes --dxcc No --cq Yes --qth No --name Yes --latlong No --multiline LF"
    "cp1252-Yes|--codepage windows-1252 --grid Yes --name Yes --qth Yes --latlong Yes"
    "serial-Yes|--concurrency 1 --grid Yes --county Yes --state Yes --name Yes"
)
modes=("write" "report" "review")
if [ -n "${COMPARE_POLICIES:-}" ]; then
    chosen=()
    for entry in "${policies[@]}"; do
        [[ " $COMPARE_POLICIES " == *" ${entry%%|*} "* ]] && chosen+=("$entry")
    done
    policies=("${chosen[@]}")
fi
[ -n "${COMPARE_MODES:-}" ] && read -r -a modes <<<"$COMPARE_MODES"

# One run of one build: settings and saved answers of its own, files named alike for both builds.
run_case() {
    local bin=$1 dir=$2 log=$3 opts=$4 mode=$5
    [ "$bin" = "$new" ] && opts="$opts ${COMPARE_NEW_FLAGS:-}"
    local cli
    cli=$(cli_of "$bin")
    mkdir -p "$dir/config/Pellan" "$dir/cache"
    chmod 700 "$dir/config" "$dir/config/Pellan" "$dir/cache"
    printf '[Services]\nQRZ=http://127.0.0.1:%s\nHamQTH=http://127.0.0.1:%s\n' "$port" "$port" \
        >"$dir/config/Pellan/Corvane.conf"
    chmod 600 "$dir/config/Pellan/Corvane.conf"
    cp "$log" "$dir/in.adi"
    (
        cd "$dir"
        export XDG_CONFIG_HOME="$dir/config" XDG_CACHE_HOME="$dir/cache"
        if is_windows "$bin"; then
            XDG_CONFIG_HOME=$(windows_path "$dir/config") XDG_CACHE_HOME=$(windows_path "$dir/cache")
        fi
        printf 'demo\n' | $cli login --site QRZ.com --user DEMO --password-stdin >/dev/null 2>&1
        local extra=()
        case $mode in
            report) extra=(--report changes.csv) ;;
            review) extra=(--review plan.csv) ;;
        esac
        local rc=0
        # shellcheck disable=SC2086
        if [ "$mode" = review ]; then
            $cli $opts "${extra[@]}" in.adi </dev/null >stdout 2>stderr || rc=$?
        else
            $cli --overwrite $opts "${extra[@]}" in.adi out.adi </dev/null >stdout 2>stderr ||
                rc=$?
        fi
        echo "$rc" >status
        # A plan's rows carry the id of the plan key and their code under it; each run makes a
        # key of its own, so those are set aside and the rest of each row compared.
        [ -f plan.csv ] && sed -i -E 's/,("?)[0-9a-f]{40}\|/,\1KEY|/' plan.csv
        rm -rf config cache
    )
}

differences=0
cases=0
for log in "${logs[@]}"; do
    # A large log takes one policy set only, to keep the comparison to minutes.
    entries=("${policies[@]}")
    [ "$(stat -c %s "$log")" -gt 1000000 ] && entries=("${policies[1]}")
    for entry in "${entries[@]}"; do
        name=${entry%%|*}
        opts=${entry#*|}
        for mode in "${modes[@]}"; do
            id="$(basename "$log")/$name/$mode"
            run_case "$old" "$work/old/$id" "$log" "$opts" "$mode"
            run_case "$new" "$work/new/$id" "$log" "$opts" "$mode"
            cases=$((cases + 1))
            if ! diff -r "$work/old/$id" "$work/new/$id" >"$work/diff" 2>&1; then
                differences=$((differences + 1))
                echo "DIFFERS: $id"
                head -n 20 "$work/diff"
            fi
        done
    done
done
echo "$cases cases, $differences differ"
[ "$differences" -eq 0 ]
