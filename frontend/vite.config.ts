/// <reference types="vitest/config" />
import { readdirSync, readFileSync } from 'node:fs'
import { availableParallelism } from 'node:os'
import { defineConfig, type Plugin } from 'vite'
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

// The page's first script: src/sendFirstCalls.ts, built as an entry of its
// own, placed ahead of the interface's entry and run as soon as it has loaded
// (async: it waits for neither the styles nor the rest), so the calls the
// first screen waits for leave while the interface still loads (its entry
// imports the script too, and a module runs once).
const FIRST_CALLS = 'firstCalls'
function firstCallsScript(): Plugin {
  return {
    name: 'orlu-first-calls-script',
    apply: 'build',
    transformIndexHtml: {
      order: 'post',
      handler(html, context) {
        const chunk = Object.values(context.bundle ?? {}).find(
          (output) => output.type === 'chunk' && output.isEntry && output.name === FIRST_CALLS,
        )
        const entry = html.indexOf('<script type="module"')
        if (!chunk || entry < 0) return html
        const script = `<script type="module" async crossorigin src="./${chunk.fileName}"></script>\n    `
        return html.slice(0, entry) + script + html.slice(entry)
      },
    },
  }
}

// The interface is loaded from a custom URI scheme inside the desktop window
// and over plain http by orlu-psi-serve, so every asset URL must be relative.
// Element Plus components are imported by name where they are used; the
// plugin adds the stylesheet of each imported component beside its import,
// so a page carries the styles of what it shows and no more. Unit tests
// load no styles.
export default defineConfig({
  base: './',
  plugins: [vue(), ...(process.env.VITEST ? [] : [ElementPlus({}), firstCallsScript()])],
  // Every component here is written with setup: Vue's options API is left
  // out of the bundle.
  define: { __VUE_OPTIONS_API__: 'false' },
  build: {
    outDir: 'dist',
    rollupOptions: { input: { index: 'index.html', [FIRST_CALLS]: 'src/sendFirstCalls.ts' } },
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
