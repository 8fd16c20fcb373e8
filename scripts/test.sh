#!/usr/bin/env bash
# One command from a fresh Debian 12 / Ubuntu 24.04 machine to a passing test suite:
# installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --preset release -j"$(nproc)"
