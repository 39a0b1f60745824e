#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test stage of the project.
# Each stage is a script in scripts/test.d, run in name order; the first
# failing stage fails the run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

bash scripts/install-deps.sh

passed=0
for stage in scripts/test.d/*.sh; do
  name=$(basename "$stage" .sh)
  echo "==> $name"
  start=$(date +%s)
  if ! bash "$stage"; then
    echo "==> $name FAILED"
    echo "stages: $passed passed, 1 failed"
    exit 1
  fi
  echo "==> $name ok ($(( $(date +%s) - start )) s)"
  passed=$((passed + 1))
done
echo "stages: $passed passed, 0 failed"
