// The interface's contract with the back end: every operation the api modules
// (src/api/*.ts) call must be bound by the back end, with no more arguments
// than it takes, and no other file of src may name an operation.
//
//   node scripts/check-contract.mjs PATH/TO/orlu-psi-serve
//
// The operations come from `orlu-psi-serve --list-operations` ("NAME COUNT"
// lines, COUNT "*" for any number). The calls are read with the TypeScript
// compiler: each api function calls `call<Answer>('Name', a, b)` (or
// `callPlanned` for an operation a later part of the back end binds) with the
// name written out and no spread arguments.
import { execFileSync } from 'node:child_process'
import { readFileSync, readdirSync } from 'node:fs'
import { join, relative } from 'node:path'
import { fileURLToPath } from 'node:url'
import ts from 'typescript'

const root = fileURLToPath(new URL('..', import.meta.url))
const apiDir = join(root, 'src', 'api')
const CALLERS = new Set(['call', 'callPlanned'])

function boundOperations(serve) {
  const env = { ...process.env }
  delete env.ORLU_PSI_TEST_OPS // the interface may not rely on diagnostic operations
  const text = execFileSync(serve, ['--list-operations'], { env, encoding: 'utf8' })
  const operations = new Map()
  for (const line of text.split('\n')) {
    if (line.trim() === '') continue
    const match = /^(\w+) (\d+|\*)$/.exec(line)
    if (!match) throw new Error(`unexpected line in the operation list: ${JSON.stringify(line)}`)
    operations.set(match[1], match[2] === '*' ? Infinity : Number(match[2]))
  }
  if (operations.size === 0) throw new Error('the back end lists no operations')
  return operations
}

function filesUnder(dir, accept) {
  const out = []
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name)
    if (entry.isDirectory()) out.push(...filesUnder(path, accept))
    else if (accept(entry.name)) out.push(path)
  }
  return out.sort()
}

/** The operation calls of one api module, and the problems of their form. */
function apiCalls(path) {
  const source = ts.createSourceFile(path, readFileSync(path, 'utf8'), ts.ScriptTarget.Latest, true)
  const calls = []
  const problems = []
  const where = (node) => {
    const { line } = source.getLineAndCharacterOfPosition(node.getStart(source))
    return `${relative(root, path)}:${line + 1}`
  }
  const visit = (node) => {
    if (ts.isCallExpression(node) && ts.isIdentifier(node.expression) && CALLERS.has(node.expression.text)) {
      const [name, ...args] = node.arguments
      if (!name || !ts.isStringLiteralLike(name)) {
        problems.push(`${where(node)}: ${node.expression.text}() must name its operation as a string literal`)
      } else if (args.some(ts.isSpreadElement)) {
        problems.push(`${where(node)}: ${name.text} is called with a spread argument; pass each argument on its own`)
      } else {
        calls.push({
          name: name.text,
          count: args.length,
          planned: node.expression.text === 'callPlanned',
          at: where(node),
        })
      }
    }
    ts.forEachChild(node, visit)
  }
  visit(source)
  return { calls, problems }
}

function main() {
  const serve = process.argv[2] ?? process.env.ORLU_PSI_SERVE
  if (!serve) throw new Error('usage: check-contract.mjs PATH/TO/orlu-psi-serve')
  const operations = boundOperations(serve)

  const failures = []
  const notes = []
  const calls = []
  // bridge.ts defines the callers; every other module's calls are checked.
  for (const path of filesUnder(apiDir, (n) => n.endsWith('.ts') && !n.endsWith('.test.ts') && n !== 'bridge.ts')) {
    const found = apiCalls(path)
    calls.push(...found.calls)
    failures.push(...found.problems)
  }
  if (calls.length === 0) failures.push('no operation calls found under src/api: the call form changed?')

  for (const c of calls) {
    const takes = operations.get(c.name)
    if (takes === undefined) {
      if (c.planned) notes.push(`${c.at}: ${c.name} is not bound yet (planned)`)
      else failures.push(`${c.at}: unknown operation ${c.name}`)
    } else if (c.count > takes) {
      failures.push(`${c.at}: ${c.name} is called with ${c.count} argument(s) but takes ${takes}`)
    }
  }

  // Outside src/api no file names an operation.
  const named = new Set([...operations.keys(), ...calls.map((c) => c.name)])
  const literal = /(['"`])([A-Za-z]\w*)\1/g
  for (const path of filesUnder(join(root, 'src'), (n) => /\.(ts|vue)$/.test(n))) {
    if (path.startsWith(apiDir)) continue
    const lines = readFileSync(path, 'utf8').split('\n')
    lines.forEach((line, i) => {
      for (const m of line.matchAll(literal)) {
        if (named.has(m[2]))
          failures.push(`${relative(root, path)}:${i + 1}: names the operation ${m[2]}; call it through src/api`)
      }
    })
  }

  for (const note of notes) console.log(`note: ${note}`)
  if (failures.length > 0) {
    for (const failure of failures) console.error(`contract: ${failure}`)
    process.exit(1)
  }
  const modules = new Set(calls.map((c) => c.at.split(':')[0])).size
  console.log(
    `contract: ${calls.length} calls in ${modules} api modules agree with ${operations.size} bound operations`,
  )
}

try {
  main()
} catch (error) {
  console.error(`contract: ${error instanceof Error ? error.message : String(error)}`)
  process.exit(1)
}
