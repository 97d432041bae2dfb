#!/usr/bin/env bash
# Builds the framework's test program with ThreadSanitizer in build/tsan and
# runs the tests of what threads may do at once (the suites named "...Threads").
# Beside CI, not in scripts/test.sh: a third full build of the libraries takes
# longer than the tests it serves. Any report of a data race fails the run.
#
#   bash scripts/tsan.sh                  # the thread tests
#   bash scripts/tsan.sh 'VelmoraThreads.*'  # another gtest filter
#
# Only those: the deep-tree tests switch stacks and squeeze threads into
# small stacks, which the sanitizer's own bookkeeping cannot follow.
set -euo pipefail
cd "$(dirname "$0")/.."

FILTER=${1:-'*Threads.*'}

# Warnings are not errors here: the instrumented optimiser warns about
# library code (a string in an optional "may be used uninitialised") that the
# other builds, which check warnings, find clean.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build build/tsan -j "${JOBS:-$(nproc)}" --target velmora_tests

# A report ends the program with a failure at once. The software GL driver
# renders on the calling thread (its own worker threads are not what is tested).
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
export LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true
# ThreadSanitizer's shadow memory needs the program's mappings where it
# expects them, which a kernel's wide address randomisation may break.
if command -v setarch >/dev/null; then
  setarch "$(uname -m)" -R build/tsan/tests/velmora_tests --gtest_filter="$FILTER"
else
  build/tsan/tests/velmora_tests --gtest_filter="$FILTER"
fi
echo "tsan.sh: no data race reported in the tests of $FILTER"
