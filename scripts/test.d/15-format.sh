#!/usr/bin/env bash
# The C++ sources as .clang-format lays them out; fails on the first difference.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
cd "$top"
git ls-files -z -- '*.cpp' '*.h' ':!:ui/**' | xargs -0 clang-format --dry-run -Werror
