#!/usr/bin/env bash
# Builds and runs every test.
#   scripts/test.sh            optimised build (GCC), all tests (each program whole, cases shuffled)
#   scripts/test.sh sanitize   AddressSanitizer + UndefinedBehaviorSanitizer build (clang), all tests,
#                              then each fuzz target for a short fixed time
#   scripts/test.sh tsan       ThreadSanitizer build (clang) of the sound tests and the engine's
#                              sound relay, which stress the state shared with the audio
#                              notification thread
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
# A compiler cache keyed on paths relative to this folder, so that a fresh clone elsewhere
# on the same machine reuses what an earlier build compiled.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
mode=${1:-release}
case "$mode" in
  release)
    # The test programs' own files at -O1: the libraries they test are built at -O3 as shipped.
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKEL_WERROR=ON -DKEL_TEST_OPT=-O1 "${launcher[@]}"
    cmake --build build -j "$jobs"
    # Every case of every test program, each program whole and its cases in a shuffled order:
    # no case may lean on another. (CTest, one suite a process, runs them under the sanitizers;
    # `cd build && ctest` does the same here.)
    bash scripts/shuffled-tests.sh build
    ;;
  sanitize)
    # -O1 with line tables only: the sanitizers check as much as at -O2, their reports keep file
    # and line, and the build compiles and links far faster. The test programs' own files at -O0:
    # the libraries under test keep -O1, and the tests' code generation halves.
    CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
      -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
      -DKEL_WERROR=ON -DKEL_SANITIZE=ON -DKEL_FUZZ=ON -DKEL_BENCH=OFF -DKEL_TEST_OPT=-O0
    cmake --build build-asan -j "$jobs"
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    (cd build-asan && ctest -j "$jobs" --output-on-failure --timeout 600)
    bash scripts/fuzz-smoke.sh build-asan
    ;;
  tsan)
    CC=clang CXX=clang++ cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
      -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
      -DKEL_WERROR=ON -DKEL_TSAN=ON -DKEL_BENCH=OFF -DKEL_TEST_OPT=-O0
    cmake --build build-tsan -j "$jobs" --target test_sound test_sound_sync
    export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
    build-tsan/tests/sound/test_sound
    build-tsan/tests/engine/test_sound_sync
    ;;
  *)
    echo "usage: $0 [release|sanitize|tsan]" >&2
    exit 2
    ;;
esac
