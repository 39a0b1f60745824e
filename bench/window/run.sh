#!/usr/bin/env bash
# The window benchmark: Xvfb, WebKitWebDriver and bench/window/window_bench.py
# over the seeded databases.
#   bench/window/run.sh BUILD_TREE DATA_DIR [--sizes 1k,10k,50k] [--repeats N] [--table FILE]
# BUILD_TREE holds bin/quorvi and bin/quorvi-invoke; DATA_DIR the seeded
# SIZE/receipts.db files (bench/run.sh passes its own).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tree=$1
data=$2
shift 2
binary="$tree/bin/quorvi"
work=$(mktemp -d)
xvfb_pid=""
driver_pid=""
cleanup() {
  [ -n "$driver_pid" ] && kill "$driver_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
display=":$(head -n1 "$work/display")"

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$work/data" "$work/cache" "$work/config"
DISPLAY="$display" GSETTINGS_BACKEND=memory XDG_DATA_HOME="$work/data" \
  XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config" \
  WebKitWebDriver --port="$port" --replace-on-new-session >"$work/driver.log" 2>&1 &
driver_pid=$!
for _ in $(seq 50); do
  python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/status', timeout=1)" \
    2>/dev/null && break
  sleep 0.1
done

# The driver starts the program through a launcher of its own choosing.
printf '#!/bin/sh\nexec "%s" "$@"\n' "$binary" >"$work/launcher"
chmod +x "$work/launcher"

if ! DISPLAY="$display" python3 "$here/window_bench.py" --driver "http://127.0.0.1:$port" \
    --driver-pid "$driver_pid" --binary "$binary" --launcher "$work/launcher" \
    --invoke "$tree/bin/quorvi-invoke" --data "$data" --data-home "$work/data" "$@"; then
  echo "--- driver log"; tail -n 40 "$work/driver.log"
  exit 1
fi
