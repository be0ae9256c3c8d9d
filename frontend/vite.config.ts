/// <reference types="vitest/config" />
import { readdirSync, readFileSync } from 'node:fs'
import { availableParallelism } from 'node:os'
import { defineConfig } from 'vite'
import vue from '@vitejs/plugin-vue'
import ElementPlus from 'unplugin-element-plus/vite'

// Unit tests that need no page: the file opens with the line below and mocks
// no module. They run in plain Node, one after the other in a shared worker
// (no page to set up, each import made once); every other file gets a fresh
// page (happy-dom) and fresh modules of its own. A file that mocks a module
// stays alone even without a page, since the mock would outlive it.
const NO_PAGE = '// @vitest-environment node'
const sharedTests = readdirSync('src', { recursive: true, encoding: 'utf8' })
  .filter((file) => file.endsWith('.test.ts'))
  .map((file) => `src/${file.replaceAll('\\', '/')}`)
  .filter((file) => {
    const text = readFileSync(file, 'utf8')
    return text.startsWith(NO_PAGE) && !text.includes('vi.mock(')
  })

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
    restoreMocks: true,
    unstubGlobals: true,
    // One worker per core the run may use (an affinity mask counts). Workers
    // are threads: a file's page and modules are its own either way, and a
    // thread starts at a fraction of a child process's cost.
    pool: 'threads',
    maxWorkers: availableParallelism(),
    // The first test of a file pays for importing Element Plus; on a loaded
    // machine (ctest runs everything side by side) that alone can take seconds.
    testTimeout: 30_000,
    projects: [
      {
        extends: true,
        test: { name: 'page', environment: 'happy-dom', include: ['src/**/*.test.ts'], exclude: sharedTests },
      },
      {
        extends: true,
        test: { name: 'logic', environment: 'node', include: sharedTests, isolate: false },
      },
    ],
  },
})
