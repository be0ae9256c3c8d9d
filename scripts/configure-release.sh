#!/usr/bin/env bash
# Configures the program as users build it, in build-release/ (or the folder
# given). scripts/run.sh builds its two programs from this tree; the test
# command builds them and the benchmark program here too, and so does
# bench/run.sh: one configure line, so what CI builds is what users build.
set -euo pipefail
cd "$(dirname "$0")/.."
# Sources compiled in batches, one compiler run per batch of a library: the
# heavy library headers are read, and their templates optimised, once per
# batch instead of once per source. Without precompiled headers: with them,
# every object of a fresh clone built from a warm compiler cache re-reads its
# library's 110 MB header image (over a second each), and a first build is no
# faster.
cmake -S . -B "${1:-build-release}" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORLU_BUILD_TESTS=OFF \
  -DORLU_BUILD_BENCH=ON -DORLU_PCH=OFF -DORLU_UNITY=ON >/dev/null
