#!/usr/bin/env bash
# Installs everything Quorvi needs to build, run and test on Debian 12.
# Idempotent: packages already present are left alone, and apt is only asked
# when something is missing, so repeated runs cost a second or two.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config
  # core
  libsqlite3-dev nlohmann-json3-dev libxlsxwriter-dev libstb-dev libicu-dev
  libsodium-dev libcurl4-openssl-dev libbrotli-dev brotli zlib1g-dev
  # printing (lp) and opening files with the default application (gio, xdg-open)
  cups-client libglib2.0-bin xdg-utils
  # desktop shell; the colour emoji of the page's texts (the greeting's 👋)
  libgtk-3-dev libwebkit2gtk-4.1-dev fonts-noto-color-emoji
  # tests
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  xvfb webkit2gtk-driver xdotool chromium faketime python3 python3-openpyxl sqlite3
  poppler-utils clang-format minisign openssl
  # benchmarks: peak memory of one run (/usr/bin/time)
  time
)
# The page is built with Node.js; a machine that already has node and npm
# (from any source) keeps them, since Debian's npm conflicts with other builds.
if ! command -v npm >/dev/null 2>&1; then
  packages+=(nodejs npm)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The page's packages come from its lock file, with the mends of ui/patches
# applied by the install; only reinstall when either changed.
top=$(cd "$(dirname "$0")/.." && pwd)
stamp="$top/ui/node_modules/.install-stamp"
install_inputs() { cat "$top/ui/package-lock.json" "$top"/ui/patches/*.patch; }
if [ ! -f "$stamp" ] || ! cmp -s <(install_inputs) "$stamp"; then
  (cd "$top/ui" && npm ci --no-audit --no-fund)
  install_inputs >"$stamp"
fi
