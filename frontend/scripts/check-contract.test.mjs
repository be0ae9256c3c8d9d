// The contract check on small interface trees: the agreeing tree passes, and
// each fault laid over it makes the check fail with a message naming it.
//
//   node --test scripts/check-contract.test.mjs
import { spawnSync } from 'node:child_process'
import { cpSync, mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { fileURLToPath } from 'node:url'

const here = fileURLToPath(new URL('.', import.meta.url))
const fixtures = join(here, 'contract-fixtures')

/** Runs the check on the agreeing tree with the files of `fault` laid over it. */
function check(fault) {
  const root = mkdtempSync(join(tmpdir(), 'contract-'))
  try {
    cpSync(join(fixtures, 'agree'), root, { recursive: true })
    if (fault) cpSync(join(fixtures, 'faults', fault), root, { recursive: true })
    const run = spawnSync(process.execPath, [join(here, 'check-contract.mjs'), root], { encoding: 'utf8' })
    return { status: run.status, output: run.stdout + run.stderr }
  } finally {
    rmSync(root, { recursive: true, force: true })
  }
}

test('the agreeing tree passes', () => {
  const { status, output } = check(null)
  assert.equal(status, 0, output)
  assert.match(output, /2 operations and 1 module actions/)
})

const faults = [
  ['unbound-operation', [/the operation PsiNewThing has no typed function/]],
  ['unknown-action', [/src\/api\/things\.ts:6: unknown module action DropThing/]],
  ['view-raw-call', [/src\/views\/ThingPage\.vue:2: imports the raw call/, /ThingPage\.vue:4: names PsiGetThing/]],
  [
    'built-name',
    [
      /things\.ts:5: call\(\) must name its operation as a plain string/,
      /things\.ts:6: IndustryCallHelper\(\) must name its action as a plain string/,
    ],
  ],
  ['two-functions', [/the operation PsiGetThing has 2 typed functions/]],
]

for (const [fault, messages] of faults) {
  test(`fails on ${fault}`, () => {
    const { status, output } = check(fault)
    assert.equal(status, 1, output)
    for (const message of messages) assert.match(output, message)
  })
}
