#!/usr/bin/env bash
# The benchmark table: builds the program in Release mode into build-bench/,
# generates its books there on first use (cached for later runs) and prints
# one table of medians, spreads and ratios against hand-written baselines.
# Not part of the tests; arguments go to the bench program (--filter TEXT,
# --runs N).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ORLU_BENCH_BUILD:-$here/build-bench}"
frontend=ON
if ! command -v npm >/dev/null 2>&1 || [ ! -d "$here/frontend/node_modules" ]; then
  echo "bench: no npm or frontend/node_modules: the interface is left out" >&2
  frontend=OFF
fi
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORLU_BUILD_BENCH=ON \
  -DORLU_BUILD_TESTS=OFF -DORLU_BUILD_DESKTOP=OFF -DORLU_BUILD_FRONTEND=$frontend -DORLU_PCH=OFF >/dev/null
cmake --build "$build" --target orlu-bench orlu-psi-serve -j"${ORLU_BENCH_JOBS:-3}"
exec "$build/bench/orlu-bench" --root "$build/bench-data" "$@"
