// What the location pages show of a tree: type words, proposed child types,
// the rows of a folded/unfolded tree, binding badges and zone and capacity
// texts, the blank node of the editor, box codes and SKU labels.
import type { Location, LocationType, ProductSku } from '../../api/warehousing'

export const NODE_TYPE_LABELS: Readonly<Record<LocationType, string>> = {
  zone: '区域',
  area: '库区',
  shelf: '货架',
  bin: '货位',
  box: '盒格',
}

export const NODE_TYPES = Object.keys(NODE_TYPE_LABELS) as LocationType[]

/** The type word of a node; an unknown stored type is shown as it is. */
export const nodeTypeLabel = (type: string): string =>
  Object.hasOwn(NODE_TYPE_LABELS, type) ? NODE_TYPE_LABELS[type as LocationType] : type

export const TEMP_ZONE_LABELS: Readonly<Record<string, string>> = {
  normal: '常温',
  chilled: '冷藏',
  frozen: '冷冻',
  deep_frozen: '深冷',
}

export const CAPACITY_UNIT_LABELS: Readonly<Record<string, string>> = {
  pallet: '托盘',
  m3: '立方(m³)',
  m2: '平米(m²)',
  qty: '件',
}

/** The type proposed for a new child: a shelf under a zone or area, a bin under a shelf, a box under a bin. */
export function childTypeOf(parentType: string): LocationType {
  switch (parentType) {
    case 'zone':
    case 'area':
      return 'shelf'
    case 'shelf':
      return 'bin'
    case 'bin':
      return 'box'
    default:
      return 'bin'
  }
}

export const canHaveChildButton = (node: Location): boolean => node.node_type !== 'box'
export const canGenerateBoxes = (node: Location): boolean => node.node_type === 'bin' || node.node_type === 'shelf'
export const canBind = (node: Location): boolean => node.node_type === 'bin' || node.node_type === 'box'

/** The number of boxes directly under a node. */
export const boxCount = (node: Location): number =>
  (node.children ?? []).filter((child) => child.node_type === 'box').length

/** Whether a node starts folded: those holding boxes do, so long box lists stay out of the way. */
export const startsFolded = (node: Location): boolean => boxCount(node) > 0

/** One drawn row of the tree. */
export interface TreeRow {
  node: Location
  depth: number
  hasChildren: boolean
  folded: boolean
}

/**
 * The rows of a tree in drawing order. `folds` holds the nodes the user
 * folded (true) or unfolded (false); the others follow `startsFolded`.
 */
export function treeRows(roots: readonly Location[], folds: ReadonlyMap<number, boolean>): TreeRow[] {
  const rows: TreeRow[] = []
  const walk = (nodes: readonly Location[], depth: number): void => {
    for (const node of nodes) {
      const children = node.children ?? []
      const folded = children.length > 0 && (folds.get(node.id) ?? startsFolded(node))
      rows.push({ node, depth, hasChildren: children.length > 0, folded })
      if (!folded) walk(children, depth + 1)
    }
  }
  walk(roots, 0)
  return rows
}

/** The badge of a bound bin or box, or '' when nothing is bound. */
export function bindingBadge(node: Location): string {
  if (!canBind(node) || !(node.bound_product_id > 0)) return ''
  return node.bound_sku_id > 0 ? '已绑定 SKU' : '已绑定 商品'
}

/** The temperature zone with its limits, or '' for the normal zone. */
export function tempZoneText(node: Location): string {
  const zone = node.temp_zone || 'normal'
  if (zone === 'normal') return ''
  const label = TEMP_ZONE_LABELS[zone] ?? zone
  return `${label} ${node.temp_min}~${node.temp_max}℃`
}

/** The capacity with its unit word, or '' when there is none. */
export function capacityText(node: Location): string {
  if (!(node.capacity > 0)) return ''
  return `容量 ${node.capacity} ${CAPACITY_UNIT_LABELS[node.capacity_unit] ?? node.capacity_unit}`
}

/** The code beside the name, shown only when it says something the name does not. */
export const shownCode = (node: Location): string => (node.code && node.code !== node.name ? node.code : '')

/** A new node as the editor starts it. */
export function blankLocation(warehouseId: number, parentId: number, type: LocationType): Location {
  return {
    id: 0,
    warehouse_id: warehouseId,
    parent_id: parentId,
    node_type: type,
    code: '',
    name: '',
    path: '',
    level: 0,
    temp_zone: 'normal',
    temp_min: 0,
    temp_max: 0,
    humidity_min: 0,
    humidity_max: 0,
    capacity_unit: 'pallet',
    capacity: 0,
    used_capacity: 0,
    status: 1,
    sort_order: 0,
    remark: '',
    bound_product_id: 0,
    bound_sku_id: 0,
    pos_x: -1,
    pos_y: -1,
    created_at: '',
  }
}

/** What keeps the editor from saving, or '' when the node may be saved. */
export const locationProblem = (node: Pick<Location, 'name'>): string => (node.name.trim() ? '' : '请输入名称')

/** The prefix proposed for boxes under a node: its code, else its name, then "-". */
export const boxPrefixFor = (node: Pick<Location, 'code' | 'name'>): string => (node.code || node.name) + '-'

/** A box code: the prefix and the number padded with zeros to `digits` (longer numbers in full). */
export const boxCode = (prefix: string, no: number, digits: number): string => prefix + String(no).padStart(digits, '0')

export const BOX_DIGITS = 3

/** The preview line of a generation, or '' when the range is not valid. */
export function boxPreview(prefix: string, start: number, end: number): string {
  if (!Number.isInteger(start) || !Number.isInteger(end) || start < 1 || end < start) return ''
  const count = end - start + 1
  const first = boxCode(prefix, start, BOX_DIGITS)
  const range = count === 1 ? first : `${first} … ${boxCode(prefix, end, BOX_DIGITS)}`
  return `将生成 ${count} 个盒格:${range}`
}

/** A SKU as the binding choice shows it: its non-empty attribute values joined with " / ". */
export const skuOptionLabel = (sku: Pick<ProductSku, 'attr1_value' | 'attr2_value' | 'attr3_value'>): string =>
  [sku.attr1_value, sku.attr2_value, sku.attr3_value].filter((v) => (v ?? '').trim() !== '').join(' / ')

export const WHOLE_PRODUCT_LABEL = '整品(无 SKU)'

/** The SKU choices: the whole product first, then the product's SKUs. */
export const skuChoices = (skus: readonly ProductSku[]): { value: number; label: string }[] => [
  { value: 0, label: WHOLE_PRODUCT_LABEL },
  ...skus.map((sku) => ({ value: sku.id, label: skuOptionLabel(sku) || `SKU ${sku.id}` })),
]
