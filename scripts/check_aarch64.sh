#!/usr/bin/env bash
# Runs the stack segment's and the nesting guard's tests on aarch64 under
# qemu-user: the switch's aarch64 assembly is otherwise only assembled. The
# two classes need no GL; they are cross-compiled with GoogleTest's sources
# into one static program. Installs qemu-user and the aarch64 cross compiler
# with apt-get when they are missing (as root). Not run by CI: the install
# and the emulated run take several minutes.
#
#   bash scripts/check_aarch64.sh            # build into build/aarch64, run
#   bash scripts/check_aarch64.sh --gtest_filter='NestingGuard*'
set -euo pipefail
cd "$(dirname "$0")/.."

CXX=aarch64-linux-gnu-g++
QEMU=qemu-aarch64
GTEST=/usr/src/googletest/googletest

missing=()
command -v "$CXX" >/dev/null || missing+=(g++-aarch64-linux-gnu)
command -v "$QEMU" >/dev/null || missing+=(qemu-user)
[ -f "$GTEST/src/gtest-all.cc" ] || missing+=(googletest)
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

OUT=build/aarch64
mkdir -p "$OUT"
FLAGS=(-std=c++20 -O2 -g -Wall -Wextra -Werror -pthread -Isrc -Itests -I"$GTEST/include"
  -I"$GTEST")

# GoogleTest once; the classes and tests every time.
if [ ! -f "$OUT/gtest.o" ]; then
    "$CXX" "${FLAGS[@]}" -Wno-error -c "$GTEST/src/gtest-all.cc" -o "$OUT/gtest.o"
    "$CXX" "${FLAGS[@]}" -Wno-error -c "$GTEST/src/gtest_main.cc" -o "$OUT/gtest_main.o"
fi
"$CXX" "${FLAGS[@]}" -static -o "$OUT/segment_tests" \
    src/velmora/native/Error.cpp \
    src/velmora/native/system/StackSegment.cpp \
    src/velmora/native/system/NestingGuard.cpp \
    tests/velmora/native/system/StackSegmentTest.cpp \
    tests/velmora/native/system/NestingGuardTest.cpp \
    "$OUT/gtest.o" "$OUT/gtest_main.o"

# The stack limit test runs each case in a new process by executing the
# program again, which qemu-user cannot do without the host's binfmt
# registration: it is left out unless the filter names it.
FILTER=(--gtest_filter='-StackSegmentTest.ASegmentHoldsACallWhateverTheStackLimit')
for argument in "$@"; do
    case "$argument" in --gtest_filter=*) FILTER=() ;; esac
done
echo "Running $OUT/segment_tests under $QEMU"
"$QEMU" "$OUT/segment_tests" "${FILTER[@]}" "$@"
