#!/usr/bin/env bash
# Checks that every tracked C++ file is formatted as the repository's .clang-format says
# (clang-format 14, as in Debian 12). Lists the files that are not and exits non-zero; fix
# them with `clang-format -i FILE`.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang-format >/dev/null; then
    echo "clang-format not found (Debian package clang-format)" >&2
    exit 1
fi

mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h')
if [ ${#files[@]} -eq 0 ]; then
    echo "no C++ files tracked" >&2
    exit 1
fi
if ! clang-format --dry-run --Werror "${files[@]}"; then
    echo "Not formatted: run clang-format -i on the files above." >&2
    exit 1
fi
echo "clang-format: ${#files[@]} files formatted"
