// The bins and boxes a lens SKU can be bound to: a warehouse's location tree
// flattened depth first, each node labelled with its depth and type.
import { listLocationTree, type LocationNode } from '../../api/eyewear'

export interface LocationOption {
  id: number
  label: string
  node_type: string
}

const NODE_TYPE_LABELS: Record<string, string> = { zone: '区域', area: '库区', shelf: '货架', bin: '货位', box: '盒格' }

/** The tree as options, depth first; one full-width space per level of depth. */
export function flattenLocations(nodes: LocationNode[] | null | undefined, depth = 0): LocationOption[] {
  const options: LocationOption[] = []
  for (const node of nodes ?? []) {
    const code = node.code ? ` (${node.code})` : ''
    const kind = NODE_TYPE_LABELS[node.node_type] ?? node.node_type
    options.push({
      id: node.id,
      label: `${'\u3000'.repeat(depth)}${node.name}${code} · ${kind}`,
      node_type: node.node_type,
    })
    options.push(...flattenLocations(node.children, depth + 1))
  }
  return options
}

/** The options of a warehouse; empty for warehouse 0 or when the tree cannot be read. */
export async function LocationOptionsLoader(warehouseId: number): Promise<LocationOption[]> {
  if (!warehouseId) return []
  try {
    const answer = await listLocationTree(warehouseId)
    return answer?.success ? flattenLocations(answer.data) : []
  } catch {
    return []
  }
}
