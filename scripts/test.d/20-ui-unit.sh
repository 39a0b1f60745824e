#!/usr/bin/env bash
# The page's pure modules (formatting, stores, frame state) under Vitest,
# with the strict type check and the lint that keep the page honest.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
cd "$top/ui"
npx tsc --noEmit
npx eslint --max-warnings 0 .
npx vitest run
