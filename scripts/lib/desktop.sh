# A display and a WebDriver for driving the real program: sourced by the
# desktop and update test stages and by the window benchmark. The caller
# stops what these start ($xvfb_pid, $driver_pid) when it is done, with
# stop_desktop.

# start_display WORK: an Xvfb of our own, which picks a free display number
# and tells it on fd 3. Sets display and xvfb_pid.
start_display() {
  local work=$1
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; return 1; }
  display=":$(head -n1 "$work/display")"
}

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# start_driver WORK DATA_HOME LOG [DRIVER_ARGS...]: WebKitWebDriver on a free
# port of 127.0.0.1 on $display; the program it starts keeps its records in
# DATA_HOME and finds its programs on ${driver_path:-$PATH}. Sets driver_port
# and driver_pid once the driver answers.
start_driver() {
  local work=$1 data_home=$2 log=$3
  shift 3
  driver_port=$(free_port)
  mkdir -p "$data_home" "$work/cache" "$work/config"
  DISPLAY="$display" GSETTINGS_BACKEND=memory XDG_DATA_HOME="$data_home" PATH="${driver_path:-$PATH}" \
    XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config" \
    WebKitWebDriver --port="$driver_port" "$@" >"$log" 2>&1 &
  driver_pid=$!
  for _ in $(seq 50); do
    python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$driver_port/status', timeout=1)" \
      2>/dev/null && break
    sleep 0.1
  done
}

# desktop_work: a fresh folder in $work for the display, the driver and the
# program's data, removed with what start_display and start_driver started
# when the script exits.
desktop_work() {
  work=$(mktemp -d)
  xvfb_pid=""
  driver_pid=""
  trap 'stop_desktop; rm -rf "$work"' EXIT
}

# stop_desktop: ends the driver and the display that start_driver and
# start_display started, if they did.
stop_desktop() {
  [ -n "${driver_pid:-}" ] && kill "$driver_pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
}
