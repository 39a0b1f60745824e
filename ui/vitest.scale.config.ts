import { defineConfig } from 'vitest/config';

// Timings of screens on a seeded practice-sized database (bench/README.md):
// run by hand, never part of the test stages.
export default defineConfig({
  test: {
    include: ['tests/scale/**/*.scale.ts'],
    environment: 'node',
    testTimeout: 120000,
    hookTimeout: 60000,
    fileParallelism: false,
  },
});
