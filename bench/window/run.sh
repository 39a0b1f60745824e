#!/usr/bin/env bash
# The window benchmark: Xvfb, WebKitWebDriver and bench/window/window_bench.py
# over the seeded databases.
#   bench/window/run.sh BUILD_TREE DATA_DIR [--sizes 1k,10k,50k] [--form-sizes 10k,50k,10kp]
#                       [--repeats N] [--form-cap SECONDS] [--end-cap SECONDS] [--table FILE]
# BUILD_TREE holds bin/quorvi and bin/quorvi-invoke; DATA_DIR the seeded
# SIZE/receipts.db files (bench/run.sh passes its own).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib/desktop.sh"
tree=$1
data=$2
shift 2
binary="$tree/bin/quorvi"
desktop_work

start_display "$work"
start_driver "$work" "$work/data" "$work/driver.log" --replace-on-new-session
port=$driver_port

# The driver starts the program through a launcher of its own choosing.
printf '#!/bin/sh\nexec "%s" "$@"\n' "$binary" >"$work/launcher"
chmod +x "$work/launcher"

if ! DISPLAY="$display" python3 "$here/window_bench.py" --driver "http://127.0.0.1:$port" \
    --driver-pid "$driver_pid" --binary "$binary" --launcher "$work/launcher" \
    --invoke "$tree/bin/quorvi-invoke" --data "$data" --data-home "$work/data" "$@"; then
  echo "--- driver log"; tail -n 40 "$work/driver.log"
  exit 1
fi
