// Runs the browser tests (e2e/*.spec.mjs, or the files given), several files
// side by side. A file's tests spend most of their time waiting on each other
// (the page on the back end, the test on the page), so twice as many files as
// this run has cores keeps them busy: the cores of its affinity mask
// (taskset, a container's cpuset), not those of the machine, and no more
// files than memory holds (each runs its own orlu-psi-serve and Chromium).
// The largest files start first, so no long file is left to run alone at the
// end. ORLU_BROWSER_SERVE, when set, names the orlu-psi-serve to test instead
// of ORLU_PSI_SERVE (the test command points it at the program users run).
import { spawnSync } from 'node:child_process'
import { readdirSync, statSync } from 'node:fs'
import { availableParallelism, totalmem } from 'node:os'

const BYTES_PER_FILE = 1.5e9

const given = process.argv.slice(2)
const files = given.length
  ? given
  : readdirSync('e2e')
      .filter((name) => name.endsWith('.spec.mjs'))
      .map((name) => `e2e/${name}`)
      .sort((a, b) => statSync(b).size - statSync(a).size || a.localeCompare(b))
const concurrency = Math.max(1, Math.min(2 * availableParallelism(), Math.floor(totalmem() / BYTES_PER_FILE)))
const env = { ...process.env }
if (env.ORLU_BROWSER_SERVE) env.ORLU_PSI_SERVE = env.ORLU_BROWSER_SERVE
const run = spawnSync(process.execPath, ['--test', `--test-concurrency=${concurrency}`, ...files], {
  stdio: 'inherit',
  env,
})
process.exit(run.status ?? 1)
