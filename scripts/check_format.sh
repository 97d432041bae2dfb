#!/usr/bin/env bash
# Checks that every C++ file of the tree is formatted as .clang-format says:
# prints each place that is not and fails then. `clang-format -i FILE` mends.
set -euo pipefail
cd "$(dirname "$0")/.."

dirs=()
for dir in src application tests bench tools fuzz examples; do
    if [[ -d "$dir" ]]; then dirs+=("$dir"); fi
done
find "${dirs[@]}" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) \
    -print0 | xargs -0 -n 64 -P 4 clang-format --dry-run --Werror
echo "check_format: the tree is formatted"
