#!/usr/bin/env bash
# A whole update in the real window: the program built a second time in
# build-update-test/ (the executable only), configured with a local HTTPS
# update server on 127.0.0.1 and a signing key that this script makes, then
# driven through WebKitWebDriver by tests/desktop/update_road.py.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
source "$top/scripts/lib/desktop.sh"
bash "$top/scripts/install-deps.sh"
build="$top/build-update-test"
fixture="$build/fixture"
artifacts="$build/update-test"
mkdir -p "$fixture"
rm -rf "$artifacts"

# The test's certificates and keys are made once and kept, so a second run
# rebuilds nothing. "stranger" is a certificate the build does not trust.
for name in server stranger; do
  if [ ! -f "$fixture/$name.pem" ]; then
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 3650 \
      -subj "/CN=127.0.0.1" -addext "subjectAltName=IP:127.0.0.1" \
      -keyout "$fixture/$name.key" -out "$fixture/$name.pem" 2>/dev/null
  fi
done
for name in update other; do
  if [ ! -f "$fixture/$name.key" ]; then
    minisign -G -W -f -p "$fixture/$name.pub" -s "$fixture/$name.key" >/dev/null
  fi
done
# The server's port is part of the build's endpoint: the last one is kept
# while it is free.
port=$(python3 - "$fixture/port" <<'PY'
import pathlib, socket, sys
stored = pathlib.Path(sys.argv[1])
def free(port):
    with socket.socket() as s:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)  # as the server binds
        try:
            s.bind(("127.0.0.1", port))
            return s.getsockname()[1]
        except OSError:
            return None
port = (free(int(stored.read_text())) if stored.exists() else None) or free(0)
stored.write_text(str(port))
print(port)
PY
)

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORVI_UPDATER_ENDPOINT="https://127.0.0.1:$port/quorvi/latest.json" \
  -DQUORVI_UPDATER_PUBKEY="$(base64 -w0 "$fixture/update.pub")" \
  -DQUORVI_UPDATER_TEST_CA="$fixture/server.pem" >/dev/null
cmake --build "$build" --parallel 2 --target quorvi

# A build that trusts the test certificate is never installed or packaged.
refused="cannot be installed or packaged"
staging=$(mktemp -d)
if cmake --install "$build" --prefix "$staging/prefix" >"$staging/install.log" 2>&1 \
    || ! grep -q "$refused" "$staging/install.log" || [ -e "$staging/prefix" ]; then
  cat "$staging/install.log"
  echo "FAIL: cmake --install of the test build was not refused"
  exit 1
fi
if (cd "$build" && cpack -G DEB -B "$staging/package") >"$staging/cpack.log" 2>&1 \
    || ! grep -q "$refused" "$staging/cpack.log" || compgen -G "$staging/package/*.deb" >/dev/null; then
  cat "$staging/cpack.log"
  echo "FAIL: cpack of the test build was not refused"
  exit 1
fi
rm -rf "$staging"
echo "ok   the test build refuses cmake --install and cpack"

desktop_work

# The update replaces the executable it runs from: a copy of the build's,
# alone in its folder.
mkdir -p "$work/app"
cp "$build/bin/quorvi" "$work/app/quorvi"
cc -O2 -DRAN_LOG="\"$work/ran.log\"" -o "$work/stand-in" "$top/tests/desktop/update_stand_in.c"

start_display "$work"
start_driver "$work" "$work/data" "$work/driver.log"

if ! python3 "$top/tests/desktop/update_road.py" --driver "http://127.0.0.1:$driver_port" \
    --binary "$work/app/quorvi" --port "$port" --fixture "$fixture" \
    --stand-in "$work/stand-in" --ran-log "$work/ran.log" --work "$work" \
    --artifacts "$artifacts"; then
  echo "--- driver log"; tail -n 40 "$work/driver.log"
  exit 1
fi
