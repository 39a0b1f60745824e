import { defineConfig } from 'vitest/config';

// Browser and core-backed tests: they need ui/dist, Chromium and
// build/bin/quorvi-invoke, so they run in their own stage.
export default defineConfig({
  test: {
    include: ['tests/**/*.test.ts'],
    environment: 'node',
    testTimeout: 30000,
    hookTimeout: 30000,
    fileParallelism: false,
  },
});
