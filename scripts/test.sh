#!/usr/bin/env bash
# Builds everything and runs every test: C++ unit tests, the interface's unit
# tests, browser tests in headless Chromium and the desktop window under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Without precompiled headers, so a source that misses an include fails here.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORLU_PCH=OFF >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)"
