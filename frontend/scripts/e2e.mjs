// Runs the browser tests (e2e/*.spec.mjs, or the files given) with as many
// files side by side as this run has cores: the cores of its affinity mask
// (taskset, a container's cpuset), not those of the machine. Each file runs
// its own orlu-psi-serve and Chromium, so more files than cores only makes
// every one of them slower.
import { spawnSync } from 'node:child_process'
import { readdirSync } from 'node:fs'
import { availableParallelism } from 'node:os'

const given = process.argv.slice(2)
const files = given.length
  ? given
  : readdirSync('e2e')
      .filter((name) => name.endsWith('.spec.mjs'))
      .sort()
      .map((name) => `e2e/${name}`)
const run = spawnSync(process.execPath, ['--test', `--test-concurrency=${availableParallelism()}`, ...files], {
  stdio: 'inherit',
})
process.exit(run.status ?? 1)
