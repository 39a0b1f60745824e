#!/usr/bin/env bash
# The C++ suite of the core and the command dispatch.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
bash "$top/scripts/build.sh"
ctest --test-dir "$top/build" --output-on-failure --parallel "$(nproc)"
