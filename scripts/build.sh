#!/usr/bin/env bash
# Configures and builds the release preset (programs, tests and benchmarks).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)"
