#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ (clang's libFuzzer, with AddressSanitizer
# and UndefinedBehaviorSanitizer) in build/fuzz and runs them.
#
#   bash scripts/fuzz.sh                        # every target, FUZZ_SECONDS (20) each
#   bash scripts/fuzz.sh host_text 600 [-jobs=2 ...]   # one target longer, extra
#                                                      # options go to libFuzzer
#
# A crash, a hang (an input that runs past -timeout), a leak or a memory
# blow-up (-rss_limit_mb, -malloc_limit_mb) ends the run with a failure; the
# input that did it is written to build/fuzz/artifacts/<target>/. New inputs
# the fuzzer finds go to build/fuzz/corpus/<target>/; the committed seeds in
# fuzz/corpus/<target>/ are only read.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

python3 fuzz/make_corpus.py --check

CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELMORA_FUZZ=ON >/dev/null
TARGETS=()
for source in fuzz/*_fuzz.cpp; do
  name=$(basename "$source" .cpp)
  TARGETS+=("${name%_fuzz}")
done

# The environment of scripts/test.sh's sanitized run, for the same reasons
# (see its comments): the leak checker does not track dynamic thread-local
# blocks, whose ranges for a GL driver module are garbage now and then; the
# software GL driver renders on the calling thread and keeps no disk cache;
# leaks inside fontconfig and the message bus library are suppressed.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true

# One target for the given seconds; further arguments go to libFuzzer.
run() {
  local target=$1 seconds=$2
  shift 2
  mkdir -p "build/fuzz/corpus/$target" "build/fuzz/artifacts/$target"
  "build/fuzz/fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -malloc_limit_mb=1024 -max_len=65536 -print_final_stats=1 \
    -artifact_prefix="build/fuzz/artifacts/$target/" "$@" \
    "build/fuzz/corpus/$target" "fuzz/corpus/$target"
}

if (($# > 0)); then
  target=$1
  cmake --build build/fuzz -j "${FUZZ_BUILD_JOBS:-4}" --target "${target}_fuzz"
  run "$target" "${2:-600}" "${@:3}"
  exit
fi

cmake --build build/fuzz -j "$(nproc)" --target $(printf '%s_fuzz ' "${TARGETS[@]}")
failed=()
for target in "${TARGETS[@]}"; do
  echo "fuzz: $target for ${FUZZ_SECONDS:-20} s"
  if ! run "$target" "${FUZZ_SECONDS:-20}" >"build/fuzz/$target.log" 2>&1; then
    failed+=("$target")
    tail -n 60 "build/fuzz/$target.log"
  fi
done
if ((${#failed[@]})); then
  echo "fuzz: faults found by ${failed[*]} (inputs in build/fuzz/artifacts/)"
  exit 1
fi
echo "fuzz: every target ran without a fault"
