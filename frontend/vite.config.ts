/// <reference types="vitest/config" />
import { defineConfig } from 'vite'
import vue from '@vitejs/plugin-vue'
import ElementPlus from 'unplugin-element-plus/vite'

// The interface is loaded from a custom URI scheme inside the desktop window
// and over plain http by orlu-psi-serve, so every asset URL must be relative.
// Element Plus components are imported by name where they are used; the
// plugin adds the stylesheet of each imported component beside its import,
// so a page carries the styles of what it shows and no more. Unit tests
// load no styles.
export default defineConfig({
  base: './',
  plugins: [vue(), ...(process.env.VITEST ? [] : [ElementPlus({})])],
  // Every component here is written with setup: Vue's options API is left
  // out of the bundle.
  define: { __VUE_OPTIONS_API__: 'false' },
  build: {
    outDir: 'dist',
  },
  test: {
    environment: 'happy-dom',
    include: ['src/**/*.test.ts'],
    restoreMocks: true,
    unstubGlobals: true,
    // The first test of a file pays for importing Element Plus; on a loaded
    // machine (ctest runs everything side by side) that alone can take seconds.
    testTimeout: 30_000,
  },
})
