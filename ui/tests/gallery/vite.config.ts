import tailwindcss from '@tailwindcss/vite';
import { resolve } from 'node:path';
import { defineConfig } from 'vite';

// The controls' test page, built beside the product into build/ui-gallery.
export default defineConfig({
  root: import.meta.dirname,
  base: '/',
  plugins: [tailwindcss()],
  oxc: { jsx: { runtime: 'automatic' } },
  logLevel: 'warn',
  build: {
    outDir: resolve(import.meta.dirname, '../../../build/ui-gallery'),
    emptyOutDir: true,
    assetsInlineLimit: 0,
  },
});
