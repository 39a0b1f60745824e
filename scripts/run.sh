#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quorvi.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/install-deps.sh"
bash "$top/scripts/build.sh"
exec "$top/build/bin/quorvi"
