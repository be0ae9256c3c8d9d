#!/usr/bin/env bash
# Configures the program as users build it, in build-release/ (or the folder
# given). scripts/run.sh builds its two programs from this tree; the test
# command builds them and the benchmark program here too, and so does
# bench/run.sh: one configure line, so what CI builds is what users build.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B "${1:-build-release}" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORLU_BUILD_TESTS=OFF \
  -DORLU_BUILD_BENCH=ON >/dev/null
