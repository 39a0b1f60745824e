#!/usr/bin/env bash
# Every screen and every form of the real program on a data folder of a
# practice's size (50,000 receipts over five financial years, 3,000 people,
# 200 organisations, 500 places), seeded by quorvi-seed through the store's
# own operations. The walk (tests/desktop/scale_walk.py) fails when the
# window stops answering for longer than a step's budget in each of three
# tries of the step. Screenshots are
# kept in build/scale-walk. QUORVI_WALK_CAP sets how long one call may go
# unanswered before the walk ends (20 s); QUORVI_WALK_SKIP leaves parts out
# (for example new_receipt,receipt_detail).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
source "$top/scripts/lib/desktop.sh"
bash "$top/scripts/build.sh"
# The walk's own judge first: a step measured again passes or fails as it should.
python3 "$top/tests/desktop/scale_walk_test.py"
binary="$top/build/bin/quorvi"
artifacts="$top/build/scale-walk"
rm -rf "$artifacts"
mkdir -p "$artifacts"

desktop_work

# quorvi-seed tells its counts and time.
"$top/build/bin/quorvi-seed" "$work/seed" 50k
mkdir -p "$work/data/com.nalvern.billing"
mv "$work/seed/50k/receipts.db" "$work/data/com.nalvern.billing/receipts.db"
# One opening before the window's builds the indexes the opening adds for
# speed, as the first start after an upgrade does once: the walk starts as
# an everyday start does.
XDG_DATA_HOME="$work/data" "$top/build/bin/quorvi-invoke" get_stats '{}' >/dev/null

start_display "$work"
start_driver "$work" "$work/data" "$work/driver.log"

if ! DISPLAY="$display" python3 "$top/tests/desktop/scale_walk.py" --driver "http://127.0.0.1:$driver_port" \
    --driver-pid "$driver_pid" --binary "$binary" --artifacts "$artifacts" \
    --cap "${QUORVI_WALK_CAP:-20}" --skip "${QUORVI_WALK_SKIP:-}"; then
  echo "--- driver log"; tail -n 20 "$work/driver.log"
  exit 1
fi
