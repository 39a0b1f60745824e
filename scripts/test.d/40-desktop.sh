#!/usr/bin/env bash
# The real program in a real window: Xvfb, WebKitWebDriver, and a small
# WebDriver client (tests/desktop). Also checks the start-up failure path and
# that `cmake --install` and cpack lay out the one executable, its desktop
# entry and icons. Screenshots are kept in build/desktop-test.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
source "$top/scripts/lib/desktop.sh"
bash "$top/scripts/build.sh"
binary="$top/build/bin/quorvi"
page_dir=$(sed -n 's/^QUORVI_PAGE_DIR:INTERNAL=//p' "$top/build/CMakeCache.txt")
artifacts="$top/build/desktop-test"
rm -rf "$artifacts"
mkdir -p "$artifacts"

work=$(mktemp -d)
xvfb_pid=""
driver_pid=""
seeded_driver_pid=""
cleanup() {
  [ -n "$seeded_driver_pid" ] && kill "$seeded_driver_pid" 2>/dev/null || true
  stop_desktop
  rm -rf "$work"
}
trap cleanup EXIT

# Without a display the program fails to start, with exit code 101 and a
# message on standard error, having written nothing.
set +e
env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" XDG_CACHE_HOME="$work/home/cache" \
  XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config" "$binary" 2>"$work/stderr"
code=$?
set -e
if [ "$code" -ne 101 ] || ! grep -q "error while running application" "$work/stderr"; then
  echo "FAIL start-up without a display: exit $code, stderr: $(cat "$work/stderr")"
  exit 1
fi
if [ -e "$work/home" ]; then
  echo "FAIL start-up without a display wrote: $(cd "$work/home" && find . | sed 1d)"
  exit 1
fi
echo "ok   start-up without a display ends with 101, having written nothing"

start_display "$work"

# A stand-in print spooler on the program's PATH: it notes the file it was
# given and accepts the job, as `lp` does.
mkdir -p "$work/bin"
printf '#!/bin/sh\necho "$@" >> "%s/spooler.log"\n' "$work" > "$work/bin/lp"
chmod +x "$work/bin/lp"

driver_path="$work/bin:$PATH" start_driver "$work" "$work/data" "$work/driver.log" --replace-on-new-session

# The driver starts the program through this wrapper, which keeps its exit code.
cat >"$work/quorvi-wrapper" <<WRAPPER
#!/bin/sh
"$binary" "\$@"
echo \$? >"$work/exit-code.tmp" && mv "$work/exit-code.tmp" "$work/exit-code"
WRAPPER
chmod +x "$work/quorvi-wrapper"

# run_suite LOG SCRIPT [ARGS...]: a suite on the driver at $driver_port; on a
# failure the driver's log LOG is shown and the stage ends.
run_suite() {
  local log=$1 script=$2 code
  shift 2
  set +e
  DISPLAY="$display" python3 "$script" --driver "http://127.0.0.1:$driver_port" \
    --binary "$binary" "$@"
  code=$?
  set -e
  if [ "$code" -ne 0 ]; then
    echo "--- driver log"; tail -n 40 "$log"
    exit 1
  fi
}

run_suite "$work/driver.log" "$top/tests/desktop/desktop_test.py" \
  --driver-pid "$driver_pid" --launcher "$work/quorvi-wrapper" \
  --exit-code-file "$work/exit-code" --data-home "$work/data" \
  --page-dir "$page_dir" --artifacts "$artifacts"
run_suite "$work/driver.log" "$top/tests/desktop/receipts_road.py" \
  --data-home "$work/data" --spooler-log "$work/spooler.log" --artifacts "$artifacts"
run_suite "$work/driver.log" "$top/tests/desktop/templates_road.py" \
  --data-home "$work/data" --spooler-log "$work/spooler.log" --artifacts "$artifacts"
run_suite "$work/driver.log" "$top/tests/desktop/settings_road.py" \
  --data-home "$work/data" --artifacts "$artifacts"

# own_driver_suite NAME SCRIPT [ARGS...]: a suite on a driver of its own,
# whose program keeps its records in $work/NAME (the suite seeds it); the
# main driver stays as it is.
own_driver_suite() {
  local name=$1 script=$2
  shift 2
  local main_driver_pid=$driver_pid main_driver_port=$driver_port
  start_driver "$work" "$work/$name" "$work/$name-driver.log"
  seeded_driver_pid=$driver_pid
  driver_pid=$main_driver_pid
  run_suite "$work/$name-driver.log" "$script" --data-home "$work/$name" "$@"
  kill "$seeded_driver_pid" 2>/dev/null || true
  seeded_driver_pid=""
  driver_port=$main_driver_port
}

# The start screen on a data folder seeded before the start.
own_driver_suite seeded "$top/tests/desktop/dashboard_start.py" \
  --invoke "$top/build/bin/quorvi-invoke" --artifacts "$artifacts"

# What the receipt screens and the directory's forms draw at the window's two
# sizes, from an empty data folder.
own_driver_suite drawn "$top/tests/desktop/receipts_drawn.py" --artifacts "$artifacts"

# The window at its smallest size and its largest text, on a data folder of
# a practice's size: every screen inside the window, dates typed as digits,
# a print with no printer and no application for PDFs (a spooler that
# refuses, the desktop's own gio, an xdg-open that notes being asked), the
# Templates screen's messages in view.
mkdir -p "$work/fit-bin"
printf '#!/bin/sh\necho "lp: Error - No default destination." >&2\nexit 1\n' > "$work/fit-bin/lp"
printf '#!/bin/sh\necho "$@" >> "%s/fit-xdg-open.log"\nexit 3\n' "$work" > "$work/fit-bin/xdg-open"
chmod +x "$work/fit-bin/lp" "$work/fit-bin/xdg-open"
driver_path="$work/fit-bin:$PATH" own_driver_suite fit "$top/tests/desktop/window_fit.py" \
  --invoke "$top/build/bin/quorvi-invoke" --seed "$top/build/bin/quorvi-seed" \
  --xdg-log "$work/fit-xdg-open.log" --artifacts "$artifacts"

# What the page may load: a stored signature address on a local server that
# counts requests, and loads of every kind aimed there, all refused.
own_driver_suite policy "$top/tests/desktop/page_policy.py" \
  --invoke "$top/build/bin/quorvi-invoke" --artifacts "$artifacts"

# Every answer by the page extension, each as quorvi-invoke gives it, and the
# program copied alone into an empty folder.
own_driver_suite big "$top/tests/desktop/big_answers.py" --invoke "$top/build/bin/quorvi-invoke"

# Where the page extension goes when the cache folder cannot take it (not
# writable, noexec, read-only: mounted inside `unshare -m` where allowed),
# the answers on the script message's reply where no place can, and a
# second build started beside a running one.
own_driver_suite roads "$top/tests/desktop/answer_roads.py" \
  --invoke "$top/build/bin/quorvi-invoke" \
  --extension "$top/build/src/shell/web_extension/libquorvi-web-extension.so"

# The installed layout and the Debian package: the one executable, its
# desktop entry and its icons, and nothing else.
installed="bin/quorvi
share/applications/com.nalvern.billing.desktop
share/icons/hicolor/128x128/apps/com.nalvern.billing.png
share/icons/hicolor/16x16/apps/com.nalvern.billing.png
share/icons/hicolor/256x256/apps/com.nalvern.billing.png
share/icons/hicolor/32x32/apps/com.nalvern.billing.png"
cmake --install "$top/build" --prefix "$work/prefix" >/dev/null
laid_out=$(cd "$work/prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
if [ "$laid_out" != "$installed" ]; then
  echo "FAIL install: laid out"; echo "$laid_out"; echo "expected"; echo "$installed"; exit 1
fi
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$work/prefix/share/applications/com.nalvern.billing.desktop"
fi
echo "ok   cmake --install lays out the program, its desktop entry and icons, and nothing else"
if ! (cd "$top/build" && cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1); then
  cat "$work/cpack.log"; echo "FAIL package: cpack failed"; exit 1
fi
packaged=$(dpkg-deb -c "$work"/package/*.deb | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./usr/||' | LC_ALL=C sort)
if [ "$packaged" != "$installed" ]; then
  echo "FAIL package: holds"; echo "$packaged"; echo "expected"; echo "$installed"; exit 1
fi
echo "ok   the Debian package holds the program, its desktop entry and icons, and nothing else"
