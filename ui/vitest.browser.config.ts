import { defineConfig } from 'vitest/config';
import { pageDefines } from './scripts/updaterEndpoint';

// Browser and core-backed tests: they need ui/dist, Chromium and
// build/bin/quorvi-invoke, so they run in their own stage.
export default defineConfig({
  define: pageDefines,
  test: {
    include: ['tests/**/*.test.ts'],
    environment: 'node',
    testTimeout: 30000,
    hookTimeout: 30000,
    fileParallelism: false,
    // A receipt PDF is laid out in the page before its message shows; on a
    // busy machine that can take several seconds, beyond the default second.
    expect: { poll: { timeout: 15000 } },
  },
});
