#!/usr/bin/env bash
# Builds the libFuzzer targets (the "fuzz" preset, clang) and runs each in turn for SECONDS
# (default 60), one at a time at the lowest priority. Exits non-zero when a target finds a
# crash, a hang or a broken invariant; the input that did it is kept under build/fuzz/artifacts.
#
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]
#
# The seed corpus is copied from the shared fixtures at run time (the plan target writes its
# own) into a corpus folder: a temporary one by default, or $CORVANE_FUZZ_CORPUS/<target> to
# keep what was learnt between runs. Each target's time and result is appended to
# $CORVANE_FUZZ_LOG when that is set.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_adif_reader fuzz_passthrough fuzz_parse_response fuzz_location_dxcc fuzz_plan_csv)

fixtures=$(cmake -L -N build/fuzz 2>/dev/null | sed -n 's/^CORVANE_FIXTURES_DIR:PATH=//p' || true)
[ -n "$fixtures" ] || fixtures="$(pwd)/../shared/fixtures"

# CORVANE_FUZZ_SKIP_BUILD=1 runs the targets as they are built (runs back to back).
if [ -z "${CORVANE_FUZZ_SKIP_BUILD:-}" ]; then
    cmake --preset fuzz >/dev/null
    nice -n 19 cmake --build --preset fuzz -j"$(nproc)"
fi

bin=build/fuzz/tests/fuzz
artifacts=build/fuzz/artifacts
mkdir -p "$artifacts"
temp=$(mktemp -d)
trap 'rm -rf "$temp"' EXIT

# Seeds of one target into its corpus folder, when it has none yet.
seed() {
    local target=$1 dir=$2
    [ -z "$(ls -A "$dir" 2>/dev/null)" ] || return 0
    case "$target" in
        fuzz_adif_reader | fuzz_passthrough)
            cp "$fixtures"/adif/*.adi tests/data/adif/*.adi "$dir"/ 2>/dev/null || true
            printf '<call:6>N0CALL<qso_date:8:d>20240101<eor>\r\n' >"$dir/seed-record.adi"
            printf 'hdr\r\n<EOH>\r\n<CALL:4>N0CA<comment:5>a<b>c<eor>\r\n<call:-3>x<eor>' \
                >"$dir/seed-header.adi"
            ;;
        fuzz_parse_response)
            cp "$fixtures"/callbook/*.xml "$dir"/ 2>/dev/null || true
            printf '<r><a>1</a><b> two </b><c x="1">3</c><d/>&amp;&#65;&#x42;</r>' >"$dir/seed-tags.xml"
            ;;
        fuzz_location_dxcc)
            local i=0
            for text in 40.123 -33.8688 -74.006 151.2093 0 40.05 4.0E1 4.0e1 "N40 07.380" \
                " -0.9999999" 1e308 291 521 522 -1 "  7x" 99999999999; do
                printf '%s' "$text" >"$dir/seed-$i"
                i=$((i + 1))
            done
            ;;
        fuzz_plan_csv)
            # Plans the program writes, under the target's own key.
            CORVANE_FUZZ_WRITE_SEEDS="$dir" "$bin/$target" >/dev/null 2>&1
            ;;
    esac
}

# Per-input leak checks are left to the end of the run for the pass-through: the fake
# callbook's server threads allocate while an input runs, which would make libFuzzer scan for
# leaks after every input. Its requests may wait long on a starved machine: a longer time-out.
extra_flags() {
    case "$1" in
        fuzz_passthrough) echo -detect_leaks=0 -timeout=180 ;;
    esac
}

max_len() {
    case "$1" in
        fuzz_adif_reader) echo 8192 ;;
        fuzz_passthrough) echo 4096 ;;
        fuzz_parse_response | fuzz_plan_csv) echo 16384 ;;
        *) echo 256 ;;
    esac
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
status=0
for target in "${targets[@]}"; do
    if [ -n "${CORVANE_FUZZ_CORPUS:-}" ]; then
        corpus="$CORVANE_FUZZ_CORPUS/$target"
    else
        corpus="$temp/$target"
    fi
    mkdir -p "$corpus"
    seed "$target" "$corpus"
    echo "== $target: ${seconds}s"
    log="$temp/$target.log"
    started=$(date +%s)
    result=ok
    if ! nice -n 19 "$bin/$target" -max_total_time="$seconds" -max_len="$(max_len "$target")" \
        -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 $(extra_flags "$target") \
        -artifact_prefix="$artifacts/$target-" "$corpus" >"$log" 2>&1; then
        result=FINDING
        status=1
    fi
    elapsed=$(($(date +%s) - started))
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    grep -E '^#[0-9]+ +(DONE|INITED)|ERROR|invariant broken|SUMMARY|artifact' "$log" | tail -8 || true
    echo "== $target: $result after ${elapsed}s, ${runs:-?} inputs"
    [ "$result" = ok ] || tail -60 "$log"
    if [ -n "${CORVANE_FUZZ_LOG:-}" ]; then
        printf '%s\t%s\t%s\t%s\t%s\n' "$(date -u +%FT%TZ)" "$target" "$elapsed" "${runs:-?}" \
            "$result" >>"$CORVANE_FUZZ_LOG"
    fi
done
exit $status
