#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quorvi.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/install-deps.sh"
bash "$top/scripts/build.sh"
if [ -x "$top/build/bin/quorvi" ]; then
  exec "$top/build/bin/quorvi"
fi
echo "Built the core and build/bin/quorvi-invoke; the desktop window is not part of this build yet."
