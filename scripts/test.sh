#!/usr/bin/env bash
# Checks the wall around the host layer and the tree's formatting, then
# builds (warnings as errors) and runs every test: once plainly, once under
# AddressSanitizer and UndefinedBehaviorSanitizer in a second build tree,
# each time through CTest (a process per test) and once more with each test
# program as one process. The plain build also checks that every header
# compiles on its own. The last line says whether everything passed and
# names the tests that passed only when run again.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

JOBS=$(nproc)
ROOT=$(pwd)

# The tests that failed once and passed on their second run.
FLAKY=""
summary() {
    local status=$? flaky="no test needed a second run"
    if [[ -n "$FLAKY" ]]; then flaky="passed only on their second run: $FLAKY"; fi
    if ((status == 0)); then
        echo "test.sh: every check and test passed; $flaky"
    else
        echo "test.sh: FAILED (exit status $status); $flaky"
    fi
}
trap summary EXIT

# The names in a CTest log that have a failed attempt ("Test #N: name
# ...***Failed", or ***Exception, ***Timeout) and a passed one.
flaky_tests() {
    awk '/Test +#[0-9]+: / {
            name = $0
            sub(/.*Test +#[0-9]+: /, "", name)
            sub(/ .*/, "", name)
            if ($0 ~ /\*\*\*/) failed[name] = 1
            else if ($0 ~ / Passed /) passed[name] = 1
        }
        END { for (name in failed) if (name in passed) print name }' "$1" | sort | paste -sd ' ' -
}

# Each line of a sanitizer's report of a fault in the program ("ERROR:
# AddressSanitizer: ...", "... runtime error: ...", "ERROR: LeakSanitizer:
# detected memory leaks") in the output of a failed attempt in a CTest log
# (what --output-on-failure prints after its "***" line, up to CTest's next
# line), as "name: line". The leak checker's own crash ("Tracer caught
# signal", "LeakSanitizer has encountered a fatal error") names no fault.
sanitizer_faults() {
    awk '/^ *(Start +[0-9]+|([0-9]+\/[0-9]+ )?Test +#[0-9]+): |^[0-9]+% tests passed/ {
            name = ""
            if ($0 ~ /Test +#[0-9]+: .*\*\*\*/) {
                name = $0
                sub(/.*Test +#[0-9]+: /, "", name)
                sub(/ .*/, "", name)
            }
            next
        }
        name != "" && /ERROR: (AddressSanitizer|UndefinedBehaviorSanitizer):|runtime error:|ERROR: LeakSanitizer: detected memory leaks/ {
            print name ": " $0
        }' "$1"
}

# The sanitized build's tests through CTest (extra arguments go to CTest). A
# test that failed once runs once more, so that only a failure that repeats
# fails the suite, unless the failed run's output holds a sanitizer's report
# of a fault: that is a real fault that shows only some of the time.
sanitized_ctest() {
    local status=0 faults
    (cd build/sanitize && ctest --output-on-failure -j "$JOBS" --timeout 1200 \
        --repeat until-pass:2 "$@") 2>&1 | tee build/sanitize/ctest.log || status=$?
    FLAKY=$(flaky_tests build/sanitize/ctest.log)
    if [[ -n "$FLAKY" ]]; then echo "test.sh: passed only on their second run: $FLAKY" >&2; fi
    faults=$(sanitizer_faults build/sanitize/ctest.log)
    if [[ -n "$faults" ]]; then
        echo "test.sh: a sanitizer reported a fault in a failed run (a second run does not" \
            "excuse it):" >&2
        echo "$faults" >&2
        ((status != 0)) || status=1
    fi
    return "$status"
}

# Each test program once more as one process, so that a test that passes
# alone but not after others, or the reverse, shows. At most one program per
# core runs at a time: more would not end sooner, and would only starve the
# tests that watch a window or a child program.
run_programs() {
    local dir=$1 program pid failed=0
    local -A names=()
    for program in native_tests velmora_tests app_tests window_tests; do
        if ((${#names[@]} >= JOBS)); then await_program || failed=1; fi
        "$dir/tests/$program" >"$dir/$program.log" 2>&1 &
        names[$!]=$program
    done
    while ((${#names[@]} > 0)); do await_program || failed=1; done
    return "$failed"
}

# Waits for one of run_programs' programs (names: pid to program) to end;
# false, with its failures and the end of its output, when it failed.
await_program() {
    local pid status=0 program
    wait -n -p pid "${!names[@]}" || status=$?
    program=${names[$pid]}
    unset "names[$pid]"
    ((status != 0)) || return 0
    echo "test.sh: $program failed as one process; its output: $dir/$program.log" >&2
    grep -E '^\[  FAILED  \]' "$dir/$program.log" >&2 || true
    tail -n 20 "$dir/$program.log" >&2
    return 1
}

bash scripts/check_wall.sh
bash scripts/check_format.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_WERROR=ON
cmake --build build/release -j "$JOBS"
# Every header compiles on its own (one generated translation unit each).
cmake --build build/release -j "$JOBS" --target header_check
(cd build/release && ctest --output-on-failure -j "$JOBS" --timeout 600)
run_programs build/release

cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON \
    -DVELMORA_WERROR=ON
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
# more (sanitized_ctest); each test that needed its second run is named here
# and in the last line.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true
sanitized_ctest
run_programs build/sanitize

# Every fuzz target for a short run, in a clang build tree of its own.
bash scripts/fuzz.sh
