#!/usr/bin/env bash
# Builds everything and runs every test: the program as users build it
# (scripts/run.sh's Release tree) with the benchmark program, then the tests
# in a Debug tree: C++ unit tests, the interface's unit tests, browser tests
# in headless Chromium and the desktop window under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/configure-release.sh
cmake --build build-release --target orlu-psi orlu-psi-serve orlu-bench
# Sources compiled in batches (a fifth of the compile time of one compiler
# run per source) and without precompiled headers; debug information as line
# tables only (failures and sanitizer traces keep their files and lines),
# which saves a quarter of the compile time again.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORLU_PCH=OFF -DORLU_UNITY=ON -DCMAKE_CXX_FLAGS_DEBUG=-g1 >/dev/null
cmake --build build
# Two tests per core: most of them spend much of their time waiting (on a
# child process, a socket, the disk), and the heaviest suites hold one lock
# between them. The browser tests drive the Release orlu-psi-serve built
# above: the program users run, and cheaper to drive than the unoptimised one.
ORLU_BROWSER_SERVE="$PWD/build-release/orlu-psi-serve" \
  ctest --test-dir build --output-on-failure -j "$((2 * $(nproc)))"
