#!/usr/bin/env bash
# Configures and builds the release preset (programs, tests and benchmarks). CORVANE_WERROR=ON
# in the environment (CI) makes compiler warnings errors; left unset, they stay warnings.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release -DCORVANE_WERROR="${CORVANE_WERROR:-OFF}" >/dev/null
cmake --build --preset release -j"$(nproc)"
