/// <reference types="vitest/config" />
import { defineConfig } from 'vite'
import vue from '@vitejs/plugin-vue'

// The interface is loaded from a custom URI scheme inside the desktop window
// and over plain http by orlu-psi-serve, so every asset URL must be relative.
export default defineConfig({
  base: './',
  plugins: [vue()],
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
