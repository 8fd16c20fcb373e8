#!/usr/bin/env bash
# Builds the benchmarks in a Release tree and runs them, printing each figure and the ratio it
# is judged by. Exit status 0 when every target is met. See bench/README.md.
#
#   BUILD_DIR    build tree (default build/bench)
#   REPS         runs per adif_passthrough figure (default 5)
#   LOOKUP_REPS  runs per lookup_pipeline figure (default 3)
#   CLI_REPS     runs per cli_runs time (default 5)
#   CLI_CORES    the cores of the second cli_runs pass, for taskset (default 0,1; empty: none)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build/bench}
reps=${REPS:-5}
lookup_reps=${LOOKUP_REPS:-3}
cli_reps=${CLI_REPS:-5}
cli_cores=${CLI_CORES-0,1}
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

cmake -S . -B "$build_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DCORVANE_BUILD_GUI=ON -DCORVANE_BUILD_TESTS=ON -DCORVANE_BUILD_BENCH=ON >/dev/null
cmake --build "$build_dir" -j2 --target corvane-cli corvane-bench-launch corvane-bench-genlog \
    corvane-bench-adif corvane-bench-lookup corvane-bench-review corvane-bench-estimate \
    corvane-bench-selection corvane-bench-wide corvane-bench-cli corvane-demo-callbook \
    corvane-bench-check corvane-bench-lotw >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
echo "== adif_passthrough"
"$build_dir/bench/corvane-bench-adif" --records 1000000 --reps "$reps" --dir "$work" || status=1
"$build_dir/bench/corvane-bench-adif" --records 100000 --reps "$reps" --dir "$work" \
    --judge rss || status=1
"$build_dir/bench/corvane-bench-adif" --records 1000000 --reps "$reps" --dir "$work" --utf8 \
    || status=1
echo
echo "== lookup_pipeline"
"$build_dir/bench/corvane-bench-lookup" --reps "$lookup_reps" --dir "$work" \
    --cli "$build_dir/src/cli/corvane-cli" || status=1
echo
echo "== run_estimate"
"$build_dir/bench/corvane-bench-estimate" --reps "$reps" --dir "$work" || status=1
echo
echo "== run_selection"
"$build_dir/bench/corvane-bench-selection" --reps "$reps" --dir "$work" || status=1
echo
echo "== wide_record"
"$build_dir/bench/corvane-bench-wide" --dir "$work" --cli "$build_dir/src/cli/corvane-cli" ||
    status=1
echo
echo "== cli_runs"
"$build_dir/bench/corvane-bench-cli" --reps "$cli_reps" --dir "$work" || status=1
if [ -n "$cli_cores" ]; then
    echo
    echo "== cli_runs on cores $cli_cores (taskset)"
    taskset -c "$cli_cores" "$build_dir/bench/corvane-bench-cli" --reps "$cli_reps" --dir "$work" ||
        status=1
fi
echo
echo "== log_check"
"$build_dir/bench/corvane-bench-check" --dir "$work" --cli "$build_dir/src/cli/corvane-cli" ||
    status=1
echo
echo "== lotw_report"
"$build_dir/bench/corvane-bench-lotw" --dir "$work" --cli "$build_dir/src/cli/corvane-cli" ||
    status=1
echo
echo "== review_table"
QT_QPA_PLATFORM=offscreen "$build_dir/bench/corvane-bench-review" --dir "$work" 2>/dev/null ||
    status=1
echo
if [ "$status" -eq 0 ]; then echo "All targets met."; else echo "Some targets were missed."; fi
exit "$status"
