// The interface's contract with the back end, checked both ways against the
// generated list of src/api/operations.generated.json (see contract-list.mjs):
//
// - every bound operation and every module action has exactly one typed
//   function in src/api, and every typed function names an existing one with
//   no more arguments than it takes;
// - a typed function calls `call<Answer>('Name', a, b)` (an operation) or
//   `IndustryCallHelper<Answer>('Action', params)` (a module action) with the
//   name written out as a plain string: no name built from pieces, no
//   template literal, no spread arguments, no raw caller handed on;
// - outside src/api no file imports a raw caller, uses the test hook
//   `__psiCall` or names an operation or action: pages call typed functions.
//
//   node scripts/check-contract.mjs [ROOT]   (ROOT: the interface folder, by default this one)
import { readFileSync, readdirSync } from 'node:fs'
import { join, relative } from 'node:path'
import { fileURLToPath } from 'node:url'
import ts from 'typescript'

/** The raw callers, by the module of src/api that exports them. */
const RAW_CALLERS = {
  bridge: { call: 'operation' },
  industry: { IndustryCallHelper: 'action' },
}
const CALLER_KIND = Object.assign({}, ...Object.values(RAW_CALLERS))

function filesUnder(dir, accept) {
  const out = []
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name)
    if (entry.isDirectory()) out.push(...filesUnder(path, accept))
    else if (accept(entry.name)) out.push(path)
  }
  return out.sort()
}

/** The operations (name → how many arguments) and actions (name → modules) of the list. */
function readList(apiDir) {
  const list = JSON.parse(readFileSync(join(apiDir, 'operations.generated.json'), 'utf8'))
  const operations = new Map()
  for (const [name, op] of Object.entries(list.operations ?? {})) {
    operations.set(name, op.args === 'any' ? Infinity : op.args.length)
  }
  const actions = new Map()
  for (const [module, names] of Object.entries(list.modules ?? {})) {
    for (const name of names) actions.set(name, [...(actions.get(name) ?? []), module])
  }
  if (operations.size === 0) throw new Error('the generated list names no operations')
  return { operations, actions }
}

/** The typed calls of one api module, and the problems of their form. */
function apiCalls(root, path) {
  const source = ts.createSourceFile(path, readFileSync(path, 'utf8'), ts.ScriptTarget.Latest, true)
  const calls = []
  const problems = []
  const where = (node) => {
    const { line } = source.getLineAndCharacterOfPosition(node.getStart(source))
    return `${relative(root, path)}:${line + 1}`
  }
  const visit = (node) => {
    if (ts.isIdentifier(node) && Object.hasOwn(CALLER_KIND, node.text)) {
      const parent = node.parent
      const called = ts.isCallExpression(parent) && parent.expression === node
      const declared =
        ts.isImportSpecifier(parent) ||
        (ts.isVariableDeclaration(parent) && parent.name === node) ||
        (ts.isFunctionDeclaration(parent) && parent.name === node)
      if (called) {
        const [name, ...args] = parent.arguments
        if (!name || !ts.isStringLiteral(name)) {
          problems.push(`${where(parent)}: ${node.text}() must name its ${CALLER_KIND[node.text]} as a plain string`)
        } else if (args.some(ts.isSpreadElement)) {
          problems.push(`${where(parent)}: ${name.text} is called with a spread argument; pass each on its own`)
        } else {
          calls.push({ kind: CALLER_KIND[node.text], name: name.text, count: args.length, at: where(parent) })
        }
      } else if (!declared) {
        problems.push(`${where(node)}: ${node.text} is handed on; call it with the name written out`)
      }
    }
    ts.forEachChild(node, visit)
  }
  visit(source)
  return { calls, problems }
}

/** How often each name is called, with the places. */
function byName(calls) {
  const out = new Map()
  for (const c of calls) out.set(c.name, [...(out.get(c.name) ?? []), c.at])
  return out
}

function checkApi(root, apiDir, operations, actions) {
  const failures = []
  const calls = []
  // bridge.ts defines the raw operation call; every other module's calls are checked.
  for (const path of filesUnder(apiDir, (n) => n.endsWith('.ts') && !n.endsWith('.test.ts') && n !== 'bridge.ts')) {
    const found = apiCalls(root, path)
    calls.push(...found.calls)
    failures.push(...found.problems)
  }
  const opCalls = calls.filter((c) => c.kind === 'operation')
  const actionCalls = calls.filter((c) => c.kind === 'action')
  for (const c of opCalls) {
    const takes = operations.get(c.name)
    if (takes === undefined) failures.push(`${c.at}: unknown operation ${c.name}`)
    else if (c.count > takes)
      failures.push(`${c.at}: ${c.name} is called with ${c.count} argument(s) but takes ${takes}`)
  }
  for (const c of actionCalls) {
    if (!actions.has(c.name)) failures.push(`${c.at}: unknown module action ${c.name}`)
    else if (c.count > 1) failures.push(`${c.at}: the action ${c.name} takes one parameter object`)
  }
  const pairs = [
    ['operation', operations, byName(opCalls)],
    ['module action', actions, byName(actionCalls)],
  ]
  for (const [what, names, called] of pairs) {
    for (const name of names.keys()) {
      const places = called.get(name) ?? []
      if (places.length === 0) failures.push(`the ${what} ${name} has no typed function in src/api`)
      if (places.length > 1)
        failures.push(`the ${what} ${name} has ${places.length} typed functions: ${places.join(', ')}`)
    }
  }
  return { failures, calls, opCalls, actionCalls }
}

const IMPORT = /import\s+(?:type\s+)?\{([^}]*)\}\s*from\s*['"]([^'"]+)['"]/g
const NAMESPACE_IMPORT = /import\s+\*\s+as\s+\w+\s+from\s*['"]([^'"]+)['"]/g
const LITERAL = /(['"`])([A-Za-z]\w*)\1/g

/** Pages and widgets reach the back end only through typed functions. */
function checkOutside(root, srcDir, apiDir, named) {
  const failures = []
  for (const path of filesUnder(srcDir, (n) => /\.(ts|vue)$/.test(n))) {
    if (path.startsWith(apiDir + '/')) continue
    const text = readFileSync(path, 'utf8')
    const at = (index) => `${relative(root, path)}:${text.slice(0, index).split('\n').length}`
    for (const m of text.matchAll(IMPORT)) {
      const module = /\/api\/(\w+)$/.exec(m[2])?.[1]
      const raw = module ? RAW_CALLERS[module] : undefined
      if (!raw) continue
      for (const spec of m[1].split(',')) {
        const imported = spec.trim().split(/\s+as\s+/)[0]
        if (Object.hasOwn(raw, imported))
          failures.push(`${at(m.index)}: imports the raw ${imported}; call a typed function of src/api`)
      }
    }
    // A unit test may stand in for a whole api module; nothing else takes one whole.
    if (!path.endsWith('.test.ts')) {
      for (const m of text.matchAll(NAMESPACE_IMPORT)) {
        const module = /\/api\/(\w+)$/.exec(m[1])?.[1]
        if (module && RAW_CALLERS[module])
          failures.push(`${at(m.index)}: imports all of api/${module} with its raw caller; import typed functions`)
      }
    }
    for (const m of text.matchAll(/__psiCall/g)) {
      failures.push(`${at(m.index)}: uses the browser tests' __psiCall; call a typed function of src/api`)
    }
    for (const m of text.matchAll(LITERAL)) {
      if (named.has(m[2])) failures.push(`${at(m.index)}: names ${m[2]}; call it through a typed function of src/api`)
    }
  }
  return failures
}

function main() {
  const root = process.argv[2] ?? fileURLToPath(new URL('..', import.meta.url))
  const srcDir = join(root, 'src')
  const apiDir = join(srcDir, 'api')
  const { operations, actions } = readList(apiDir)

  const api = checkApi(root, apiDir, operations, actions)
  const named = new Set([...operations.keys(), ...actions.keys(), ...api.calls.map((c) => c.name)])
  const failures = [...api.failures, ...checkOutside(root, srcDir, apiDir, named)]

  if (failures.length > 0) {
    for (const failure of failures) console.error(`contract: ${failure}`)
    process.exit(1)
  }
  console.log(
    `contract: ${api.opCalls.length} operations and ${api.actionCalls.length} module actions, ` +
      'each with one typed function in src/api',
  )
}

try {
  main()
} catch (error) {
  console.error(`contract: ${error instanceof Error ? error.message : String(error)}`)
  process.exit(1)
}
