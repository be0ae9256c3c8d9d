#!/usr/bin/env bash
# The benchmark table: builds the program as users build it (the Release tree
# of scripts/configure-release.sh, build-release/),
# generates its books there on first use (cached for later runs) and prints
# one table of medians, spreads and ratios against hand-written baselines.
# Not part of the tests; arguments go to the bench program (--filter TEXT,
# --runs N).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ORLU_BENCH_BUILD:-$here/build-release}"
bash "$here/scripts/install-deps.sh"
bash "$here/scripts/configure-release.sh" "$build"
cmake --build "$build" --target orlu-bench orlu-psi-serve -j"${ORLU_BENCH_JOBS:-3}"
exec "$build/bench/orlu-bench" --root "$build/bench-data" "$@"
