#!/usr/bin/env bash
# The whole C++ suite once more, built into build-asan/ with AddressSanitizer
# and UndefinedBehaviorSanitizer: a memory error, a leak or undefined
# behaviour anywhere in the core fails the run, also inside the quorvi-invoke
# processes that the crash and concurrency tests start.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build="$top/build-asan"

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVI_SANITIZE=ON >/dev/null
# Only what ctest runs: the suite and the tool its process tests start (the
# window itself is exercised by the desktop stage).
cmake --build "$build" --parallel 4 --target quorvi_tests quorvi-invoke

# Any finding ends the process with an error, and with a stack that names the
# line; leaks are checked when each process exits.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
