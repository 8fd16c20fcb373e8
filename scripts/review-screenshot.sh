#!/usr/bin/env bash
# Takes docs/review-window.png: the review window of a generated log, shown by the review
# benchmark on a virtual screen (xvfb-run) and captured with ImageMagick's import.
#
#   BUILD_DIR  build tree with the desktop program and the benchmarks (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build/release}
cmake --build "$build_dir" --target corvane-bench-review >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

xvfb-run -a -s "-screen 0 1200x640x24" bash -c '
    QT_QPA_PLATFORM=xcb "$1" --records 3000 --show 6 --dir "$2" 2>/dev/null &
    sleep 4
    import -window root "$3"
    wait' _ "$build_dir/bench/corvane-bench-review" "$work" docs/review-window.png
echo "docs/review-window.png written"
