#!/usr/bin/env bash
# Installs what is missing (as the test command does), builds the seeding
# tool and the benchmark in a build tree of their own (build/bench-build, so
# the test build stays as it is), seeds the four
# databases under build/bench-data once, runs every case and prints the
# table, which is also left in build/bench-data/results.md. Arguments go to
# quorvi-bench (--sizes 1k,10k, --work /dev/shm/quorvi-bench,
# --benchmark_filter=REGEX, ...).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
tree="$top/build/bench-build"
data="$top/build/bench-data"
bash "$top/scripts/install-deps.sh"
cmake -S "$top" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORVI_BUILD_TESTS=OFF -DQUORVI_BUILD_BENCH=ON >/dev/null
cmake --build "$tree" --parallel 2 --target quorvi-seed quorvi-bench quorvi quorvi-invoke
"$tree/bin/quorvi-seed" "$data"
"$tree/bin/quorvi-bench" --data "$data" --table "$data/results.md" "$@"
# The real window over the same files (QUORVI_BENCH_WINDOW=0 leaves it out).
if [ "${QUORVI_BENCH_WINDOW:-1}" != 0 ]; then
  bash "$top/bench/window/run.sh" "$tree" "$data" --table "$data/window.md" \
    ${QUORVI_BENCH_WINDOW_ARGS:-}
fi
