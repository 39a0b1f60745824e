#!/usr/bin/env bash
# A short, bounded libFuzzer run of each fuzz target (clang, ASan + UBSan,
# built into build-fuzz/): the command dispatch, the signature image decoder
# (whole, and its pixel bound), the restore of a backup file and the update
# manifest reader. About a minute in all (QUORVI_FUZZ_SECONDS; the dispatch
# gets two fifths, the restore and the manifest a fifth each, the two image
# targets a tenth each).
# Seeds come from fuzz/corpus/; what a run adds stays in build-fuzz/runs/.
# A finding fails the stage and is kept there as a reproducer; fuzz/README.md
# says how to replay it and how to run longer. One input may take up to a
# minute (sanitizers on a busy machine) before it counts as a hang.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build="$top/build-fuzz"
total=${QUORVI_FUZZ_SECONDS:-60}

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DQUORVI_FUZZ=ON -DQUORVI_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel 4 --target dispatch_fuzzer signature_fuzzer \
  image_bound_fuzzer restore_fuzzer manifest_fuzzer

fuzz() {
  local name=$1 seconds=$2 max_len=$3
  shift 3
  local run="$build/runs/$name"
  rm -rf "$run"
  mkdir -p "$run/corpus" "$run/artifacts"
  if ! "$build/bin/${name}_fuzzer" -max_total_time="$seconds" -max_len="$max_len" \
      -timeout=60 -rss_limit_mb=2560 -print_final_stats=1 \
      -artifact_prefix="$run/artifacts/" "$@" \
      "$run/corpus" "$top/fuzz/corpus/$name" >"$run/log" 2>&1; then
    tail -n 60 "$run/log"
    echo "fuzz $name: FOUND A FAULT; reproducer in $run/artifacts/"
    return 1
  fi
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$run/log")
  echo "fuzz $name: ${runs:-?} executions in ${seconds} s, no fault"
}

fuzz dispatch $((total * 2 / 5)) 4096 -dict="$top/fuzz/dispatch.dict"
fuzz signature $((total / 10)) 65536
# A single allocation past 32 MB is a finding here: no image within the
# target's bound needs one.
fuzz image_bound $((total / 10)) 65536 -malloc_limit_mb=32
fuzz restore $((total / 5)) 32768
fuzz manifest $((total / 5)) 65536
