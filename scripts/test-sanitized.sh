#!/usr/bin/env bash
# The whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer (the asan preset,
# build/asan), then every fuzz target for a while under the same sanitizers (the fuzz preset,
# clang, build/fuzz). Any sanitizer report, finding or failing test fails the script.
#
#   bash scripts/test-sanitized.sh            # fuzz targets 60 s each
#   CORVANE_FUZZ_SECONDS=0 bash scripts/test-sanitized.sh   # the suite only
#
# CORVANE_WERROR=ON in the environment (CI) makes compiler warnings errors in the asan build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

cmake --preset asan -DCORVANE_WERROR="${CORVANE_WERROR:-OFF}" >/dev/null
cmake --build --preset asan -j"$(nproc)"

# The test preset sets ASAN_OPTIONS (halt on the first error, leaks included) and
# UBSAN_OPTIONS (halt, with a stack trace); programs the tests start inherit them.
export QT_QPA_PLATFORM=offscreen
ctest --preset asan -j"$(nproc)"

seconds=${CORVANE_FUZZ_SECONDS:-60}
if [ "$seconds" -gt 0 ]; then
    bash scripts/fuzz.sh "$seconds"
fi
