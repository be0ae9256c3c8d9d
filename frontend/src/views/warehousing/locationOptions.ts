// The locations of a tree as choices of a list: in tree order, each with its
// depth (for the indentation), name, code in brackets and node-kind word.
// The move, putaway, lease, temperature and eyewear pages pick locations
// through this.
import type { Location } from '../../api/warehousing'
import { nodeTypeLabel } from './locationTree'

export interface LocationOption {
  id: number
  depth: number
  name: string
  code: string
  kind: string
  /** The node-kind word (区域, 货架, ...). */
  kindWord: string
  /** The whole choice as one text: indentation, name, [code] and kind word. */
  label: string
  node: Location
}

/** Indentation of one level in a text label (an ideographic space). */
const INDENT = '\u3000'

export function locationOptionLabel(node: Pick<Location, 'name' | 'code' | 'node_type'>, depth: number): string {
  const code = node.code && node.code !== node.name ? ` [${node.code}]` : ''
  return `${INDENT.repeat(depth)}${node.name}${code} (${nodeTypeLabel(node.node_type)})`
}

export interface LocationOptionFilter {
  /** Only nodes of these kinds are offered (all when absent or empty). */
  kinds?: readonly string[]
  /** Leave disabled nodes out. */
  enabledOnly?: boolean
}

/**
 * The options of a tree in drawing order. A node left out by the filter
 * still passes its children on at their own depth, so a bin under a shelf
 * stays indented when only bins and boxes are offered.
 */
export function locationOptions(roots: readonly Location[], filter: LocationOptionFilter = {}): LocationOption[] {
  const kinds = filter.kinds && filter.kinds.length > 0 ? new Set(filter.kinds) : null
  const options: LocationOption[] = []
  const walk = (nodes: readonly Location[], depth: number): void => {
    for (const node of nodes) {
      const offered = (!kinds || kinds.has(node.node_type)) && (!filter.enabledOnly || node.status === 1)
      if (offered) {
        options.push({
          id: node.id,
          depth,
          name: node.name,
          code: node.code && node.code !== node.name ? node.code : '',
          kind: node.node_type,
          kindWord: nodeTypeLabel(node.node_type),
          label: locationOptionLabel(node, depth),
          node,
        })
      }
      walk(node.children ?? [], depth + 1)
    }
  }
  walk(roots, 0)
  return options
}

/** Finds a node of a tree by id. */
export function findLocation(roots: readonly Location[], id: number): Location | undefined {
  for (const node of roots) {
    if (node.id === id) return node
    const found = findLocation(node.children ?? [], id)
    if (found) return found
  }
  return undefined
}
