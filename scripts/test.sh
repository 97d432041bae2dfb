#!/usr/bin/env bash
# Builds and runs every test: once plainly, once under AddressSanitizer and
# UndefinedBehaviorSanitizer in a second build tree. The plain build also
# checks that every header compiles on its own.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

JOBS=$(nproc)
ROOT=$(pwd)

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release -j "$JOBS"
# Every header compiles on its own (one generated translation unit each).
cmake --build build/release -j "$JOBS" --target header_check
(cd build/release && ctest --output-on-failure -j "$JOBS" --timeout 600)

cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON
cmake --build build/sanitize -j "$JOBS"
# The leak checker's tracking of dynamically allocated thread-local blocks
# reads a garbage block range for one of the GL driver's modules now and then
# (seen as "DTLS 14 at 0x165e-0x1800002760"), and its tracer crashes scanning
# it ("Tracer caught signal 11"): a failure of the checker, not of a test. Such
# blocks are ordinary heap blocks reachable from the threads' static
# thread-local area, so leaks are still found without that tracking. The
# software driver renders on the calling thread and keeps no shader cache on
# disk (whose writer's blocks, held in the sanitizer's quarantine, make the
# flat-memory test's resident size drift). A test that failed once runs once
# more, so only a failure that repeats fails the suite.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true
(cd build/sanitize && ctest --output-on-failure -j "$JOBS" --timeout 1200 --repeat until-pass:2)

# Every fuzz target for a short run, in a clang build tree of its own.
bash scripts/fuzz.sh
