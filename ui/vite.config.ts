import tailwindcss from '@tailwindcss/vite';
import { defineConfig } from 'vitest/config';
import { pagePolicyPlugin } from './scripts/pagePolicy';
import { pageDefines, updaterEndpoint } from './scripts/updaterEndpoint';

export default defineConfig({
  base: '/',
  plugins: [tailwindcss(), pagePolicyPlugin(updaterEndpoint())],
  define: pageDefines,
  oxc: { jsx: { runtime: 'automatic' } },
  build: {
    // A CMake build keeps its page in its own build folder (QUORVI_PAGE_OUT_DIR).
    outDir: process.env.QUORVI_PAGE_OUT_DIR || 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    cssCodeSplit: false,
    modulePreload: false,
    chunkSizeWarningLimit: 4096,
    rolldownOptions: {
      // The font files the page serves beside itself (copied in after the
      // build, scripts/copy-pdf-fonts.mjs), named by the style sheet's faces
      // for the other scripts of India: their addresses stay as written.
      external: [/^\/fonts\/[\w-]+\.ttf$/],
      output: {
        // The one style sheet is named after the page, like the script.
        assetFileNames: (asset) =>
          asset.names.some((n) => n.endsWith('.css'))
            ? 'assets/index-[hash][extname]'
            : 'assets/[name]-[hash][extname]',
      },
    },
  },
  test: {
    include: ['src/**/*.test.ts', 'src/**/*.test.tsx'],
    environment: 'node',
  },
});
