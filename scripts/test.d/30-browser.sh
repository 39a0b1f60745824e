#!/usr/bin/env bash
# The built page in Debian's Chromium with its bridge backed by the real core
# (quorvi-invoke --stdio, a fresh data folder per test), the shared controls on
# a test page of their own, and the command layer run against the same core.
# Builds what it needs, so it also runs alone.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
bash "$top/scripts/build.sh"
cd "$top/ui"
npm run build --silent >/dev/null
# The shared controls' test page, beside the product (never embedded).
npx vite build -c tests/gallery/vite.config.ts
npx vitest run -c vitest.browser.config.ts
echo "screenshots: $top/build/ui-screenshots"
