#!/usr/bin/env bash
# One command from a fresh Debian 12 / Ubuntu 24.04 machine to a passing test suite:
# installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
# One short line per test (see the awk script); the exit status stays ctest's.
ctest --preset release -j"$(nproc)" | awk -f scripts/test-lines.awk
