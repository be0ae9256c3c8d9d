#!/usr/bin/env bash
# Fails when a C++ source under src/, tests/, bench/ or fuzz/ differs from what
# clang-format makes of it with the repository's .clang-format; names each
# place. `clang-format -i` on the named files fixes them.
set -euo pipefail
cd "$(dirname "$0")/.."
dirs=()
for d in src tests bench fuzz; do
  [ -d "$d" ] && dirs+=("$d")
done
find "${dirs[@]}" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z |
  xargs -0 clang-format --dry-run --Werror
