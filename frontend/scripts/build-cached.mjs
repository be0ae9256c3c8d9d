// Builds the interface into the folder given (`npm run build`: the type check,
// then Vite), or copies an earlier build of exactly the same sources there.
// Builds are kept by a digest of everything they are made from (sources,
// configuration, lock file, this node), so the Release and Debug trees and
// every clone on the machine build a given state of the interface once.
// The store is ORLU_FRONTEND_CACHE, else $XDG_CACHE_HOME/orlu-psi/frontend,
// else ~/.cache/orlu-psi/frontend; ORLU_FRONTEND_CACHE=off builds every time.
import { spawnSync } from 'node:child_process'
import { createHash } from 'node:crypto'
import {
  cpSync,
  existsSync,
  mkdirSync,
  readdirSync,
  readFileSync,
  renameSync,
  rmSync,
  statSync,
  utimesSync,
} from 'node:fs'
import { homedir } from 'node:os'
import { dirname, join, relative, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..')
const outDir = process.argv[2] && resolve(process.argv[2])
if (!outDir) {
  console.error('usage: node scripts/build-cached.mjs OUT_DIR')
  process.exit(2)
}

const KEEP = 4
const INPUTS = [
  'src',
  'public',
  'index.html',
  'package.json',
  'package-lock.json',
  'vite.config.ts',
  'tsconfig.json',
  'scripts/build-cached.mjs',
]

function filesUnder(path) {
  if (!existsSync(path)) return []
  if (!statSync(path).isDirectory()) return [path]
  return readdirSync(path, { withFileTypes: true }).flatMap((entry) => filesUnder(join(path, entry.name)))
}

function digest() {
  const hash = createHash('sha256')
  hash.update(`node ${process.version}\n`)
  const files = INPUTS.flatMap((input) => filesUnder(join(root, input)))
    .map((file) => relative(root, file))
    .sort()
  for (const file of files) {
    const content = readFileSync(join(root, file))
    hash.update(`${file}\0${content.length}\0`)
    hash.update(content)
  }
  return hash.digest('hex')
}

function storeDir() {
  const given = process.env.ORLU_FRONTEND_CACHE
  if (given === 'off') return null
  if (given) return given
  return join(process.env.XDG_CACHE_HOME || join(homedir(), '.cache'), 'orlu-psi', 'frontend')
}

function build(into) {
  const run = spawnSync(
    'npm',
    ['run', '--silent', 'build', '--', '--outDir', into, '--emptyOutDir', '--logLevel', 'warn'],
    {
      cwd: root,
      stdio: 'inherit',
    },
  )
  if (run.status !== 0) process.exit(run.status ?? 1)
}

function copyInto(from, to) {
  rmSync(to, { recursive: true, force: true })
  cpSync(from, to, { recursive: true })
}

// Keeps the newest builds; an entry another build is copying from may go,
// in which case that build copies a half-removed folder and fails loudly.
function prune(store) {
  const entries = readdirSync(store, { withFileTypes: true })
    .filter((entry) => entry.isDirectory() && /^[0-9a-f]{64}$/.test(entry.name))
    .map((entry) => ({ path: join(store, entry.name), at: statSync(join(store, entry.name)).mtimeMs }))
    .sort((a, b) => b.at - a.at)
  for (const old of entries.slice(KEEP)) rmSync(old.path, { recursive: true, force: true })
}

const store = storeDir()
if (!store) {
  build(outDir)
  process.exit(0)
}
const key = digest()
const kept = join(store, key)
if (existsSync(join(kept, 'index.html'))) {
  copyInto(kept, outDir)
  const now = new Date()
  utimesSync(kept, now, now) // used: the last to be pruned
  process.exit(0)
}

build(outDir)
// Kept under a name of its own first, then renamed into place in one step: a
// build running beside this one never sees a half-written entry.
try {
  mkdirSync(store, { recursive: true })
  const partial = `${kept}.${process.pid}.partial`
  copyInto(outDir, partial)
  try {
    renameSync(partial, kept)
  } catch {
    rmSync(partial, { recursive: true, force: true }) // another build kept the same one first
  }
  prune(store)
} catch (error) {
  console.warn(`the interface build was not kept for reuse: ${error.message}`)
}
