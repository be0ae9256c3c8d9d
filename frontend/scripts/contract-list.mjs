// The generated list of the back end's contract with the interface: every
// bound operation with the kinds of its arguments and answer, and the actions
// of each industry module. The interface keeps a copy in
// src/api/operations.generated.json; check-contract.mjs reads it.
//
//   node scripts/contract-list.mjs PATH/TO/orlu-psi-serve           writes the copy
//   node scripts/contract-list.mjs PATH/TO/orlu-psi-serve --check   fails when it is stale
import { execFileSync } from 'node:child_process'
import { readFileSync, writeFileSync } from 'node:fs'
import { fileURLToPath } from 'node:url'
import * as prettier from 'prettier'

export const LIST_PATH = fileURLToPath(new URL('../src/api/operations.generated.json', import.meta.url))

/** The list as the back end gives it, laid out as the repository keeps it. */
async function generated(serve) {
  const env = { ...process.env }
  delete env.ORLU_PSI_TEST_OPS // the interface may not rely on diagnostic operations
  const text = execFileSync(serve, ['--list-contract'], { env, encoding: 'utf8' })
  const list = JSON.parse(text)
  if (Object.keys(list.operations ?? {}).length === 0) throw new Error('the back end lists no operations')
  const options = (await prettier.resolveConfig(LIST_PATH)) ?? {}
  return prettier.format(JSON.stringify(list, null, 2), { ...options, parser: 'json' })
}

async function main() {
  const args = process.argv.slice(2)
  const check = args.includes('--check')
  const serve = args.find((a) => !a.startsWith('--')) ?? process.env.ORLU_PSI_SERVE
  if (!serve) throw new Error('usage: contract-list.mjs PATH/TO/orlu-psi-serve [--check]')
  const fresh = await generated(serve)
  if (!check) {
    writeFileSync(LIST_PATH, fresh)
    console.log(`contract-list: wrote ${LIST_PATH}`)
    return
  }
  let kept = ''
  try {
    kept = readFileSync(LIST_PATH, 'utf8')
  } catch {
    // missing: stale
  }
  if (kept !== fresh) {
    console.error(
      'contract-list: src/api/operations.generated.json differs from what the back end binds; ' +
        'run `node scripts/contract-list.mjs PATH/TO/orlu-psi-serve` and commit the result',
    )
    process.exit(1)
  }
  console.log('contract-list: src/api/operations.generated.json is up to date')
}

main().catch((error) => {
  console.error(`contract-list: ${error instanceof Error ? error.message : String(error)}`)
  process.exit(1)
})
