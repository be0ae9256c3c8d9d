#!/usr/bin/env bash
# Sanitizer runs, apart from the test command (each needs a build of its own).
#
#   scripts/sanitize.sh fuzz [SECONDS]   builds the fuzz targets with AddressSanitizer and
#                                        UndefinedBehaviorSanitizer (build-asan/) and runs each on its
#                                        committed seeds and then on seeded mutations for SECONDS
#                                        (default 60; the long form: 3600). SEED=n picks the mutations.
#   scripts/sanitize.sh tsan [PATTERN]   builds the C++ tests with ThreadSanitizer (build-tsan/) and runs
#                                        every one (a few minutes), or those whose names match PATTERN
#                                        ("concurrency": the stress, stop and concurrent-client tests);
#                                        the long form: REPEAT=n runs each test up to n times.
#
# tests/tsan.supp hides every data race and heap-use-after-free report with a
# frame of the HTTP library (the system's build, without ThreadSanitizer) in
# either stack: those in our request handlers, in our connection code the
# library calls and in the clients' content receivers too; the file says what
# it hides and what is still reported. JOBS=n sets the build's parallel jobs
# (default 3); TARGETS="a b" runs only those fuzz targets.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${JOBS:-3}"
mode="${1:-}"

case "$mode" in
  fuzz)
    seconds="${2:-60}"
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORLU_PCH=OFF -DORLU_SANITIZE=address \
      -DORLU_BUILD_FUZZ=ON -DORLU_BUILD_TESTS=OFF -DORLU_BUILD_FRONTEND=OFF -DORLU_BUILD_DESKTOP=OFF >/dev/null
    targets=(${TARGETS:-action_params sealed_file sdk_line binding_table})
    cmake --build build-asan -j "$jobs" --target "${targets[@]/#/orlu-fuzz-}"
    # The targets' books and files go here, not into the system's temporary folder.
    rm -rf build-asan/fuzz-out/tmp
    mkdir -p build-asan/fuzz-out/tmp
    export TMPDIR="$PWD/build-asan/fuzz-out/tmp"
    export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:${ASAN_OPTIONS:-}"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:${UBSAN_OPTIONS:-}"
    for t in "${targets[@]}"; do
      echo "== fuzz $t: ${seconds}s"
      (cd build-asan/fuzz-out && ../fuzz/orlu-fuzz-"$t" --seconds="$seconds" --seed="${SEED:-1}" ../../fuzz/seeds/"$t")
    done
    ;;
  tsan)
    pattern="${2:-all}"
    [ "$pattern" = concurrency ] && pattern='BoundCallStress|CloseStress|ServeStop|ServeTransport|CloudClientTest.Concurrent|SealedBook|ManualBackup'
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORLU_PCH=OFF -DORLU_SANITIZE=thread \
      -DORLU_BUILD_FRONTEND=OFF -DORLU_BUILD_DESKTOP=OFF >/dev/null
    cmake --build build-tsan -j "$jobs" --target orlu_tests orlu-psi-serve
    export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp:halt_on_error=1:second_deadlock_stack=1:${TSAN_OPTIONS:-}"
    repeat=(--repeat "until-fail:${REPEAT:-1}")
    # Left out besides the browser, desktop, format and layer tests: the fuzz
    # targets' seed runs (not built here; the fuzz mode runs them).
    if [ "$pattern" = all ]; then
      ctest --test-dir build-tsan --output-on-failure -j "$jobs" "${repeat[@]}" -E 'e2e|frontend|desktop|format|layers|^fuzz\.'
    else
      ctest --test-dir build-tsan --output-on-failure -j "$jobs" "${repeat[@]}" -R "$pattern"
    fi
    ;;
  *)
    sed -n '2,18p' "$0"
    exit 2
    ;;
esac
