// The arithmetic of the warehouse plan view: where zones, areas, shelves and
// cells stand, how a cell is coloured, what a search marks, the zoom steps,
// where a dragged shelf lands and what the layout buttons save. Positions are
// plan units (pixels at zoom 1), x to the right and y downwards.
import type { Location } from '../../api/warehousing'
import type { PlanCellState, PlanScene, PlanSceneDecor } from './planScene'

// ---- sizes of the drawing

/** Roots: three to a row from (20, 20) at steps of 460 by 340. */
export const ROOT_ORIGIN = { x: 20, y: 20 }
export const ROOT_STEP = { x: 460, y: 340 }
export const ROOTS_PER_ROW = 3
/** Zones, areas and shelves inside a block: two to a row from (8, 8) at steps of 400 by 280. */
export const CHILD_ORIGIN = { x: 8, y: 8 }
export const CHILD_STEP = { x: 400, y: 280 }
export const CHILDREN_PER_ROW = 2

export const CELL_W = 60
export const CELL_H = 44
export const CELL_GAP = 4
export const CELLS_PER_ROW = 5
/** Room for the level's name at the left of its cells. */
export const LEVEL_LABEL_W = 40
export const FRAME_PAD = 6
export const FRAME_HEADER = 24
export const FRAME_W = FRAME_PAD * 2 + LEVEL_LABEL_W + CELLS_PER_ROW * (CELL_W + CELL_GAP) - CELL_GAP
/** Height of a shelf without levels. */
export const FRAME_EMPTY_H = 40
export const BLOCK_MIN = { w: 440, h: 320 }
export const NESTED_BLOCK_MIN = { w: 380, h: 260 }
/** The margin a block keeps right of and below its content. */
export const BLOCK_PAD = 8
/** The empty margin of the whole drawing. */
export const PLAN_MARGIN = 40

export const ZOOM_MIN = 0.4
export const ZOOM_MAX = 2
export const ZOOM_STEP = 0.15

// ---- the laid-out plan

export type BlockKind = 'zone' | 'area'

export interface Point {
  x: number
  y: number
}

export interface LaidCell {
  node: Location
  /** Absolute position and size. */
  x: number
  y: number
  w: number
  h: number
  label: string
  productName: string
  qty: number
  state: PlanCellState
}

/** A level of a frame: a bin, or the frame's own boxes that sit in no bin. */
export interface LaidLevel {
  id: number
  /** The bin; null for the boxes standing right under a shelf. */
  node: Location | null
  label: string
  /** Absolute top and height of the level's row. */
  y: number
  h: number
  cells: LaidCell[]
}

export interface LaidFrame {
  node: Location
  /** 0 for a root, else the block holding the frame. */
  parentBlockId: number
  /** Position within the parent block (absolute for a root). */
  rel: Point
  x: number
  y: number
  w: number
  h: number
  /** Bottom level first. */
  levels: LaidLevel[]
}

export interface LaidBlock {
  node: Location
  kind: BlockKind
  parentBlockId: number
  rel: Point
  x: number
  y: number
  w: number
  h: number
  /** Nesting depth, 0 for a root. */
  depth: number
}

export interface Plan {
  /** Outer blocks before the blocks they hold. */
  blocks: LaidBlock[]
  frames: LaidFrame[]
  cells: LaidCell[]
  width: number
  height: number
}

/** What the plan draws beside the tree: quantities per cell and product names. */
export interface PlanFacts {
  /** Location stock per location id. */
  qtyByLocation: ReadonlyMap<number, number>
  productNames: ReadonlyMap<number, string>
  /** Positions moved in this session and not saved yet, relative to the parent block. */
  drafts?: ReadonlyMap<number, Point>
}

const isBlockType = (type: string): type is BlockKind => type === 'zone' || type === 'area'

/** Whether a node stands where it was saved (both positions at 0 or above). */
export const isPlaced = (node: Pick<Location, 'pos_x' | 'pos_y'>): boolean => node.pos_x >= 0 && node.pos_y >= 0

/** The automatic position of the `index`-th root. */
export function autoRootPosition(index: number): Point {
  return {
    x: ROOT_ORIGIN.x + (index % ROOTS_PER_ROW) * ROOT_STEP.x,
    y: ROOT_ORIGIN.y + Math.floor(index / ROOTS_PER_ROW) * ROOT_STEP.y,
  }
}

/** The automatic position of the `index`-th zone, area or shelf inside a block, relative to the block. */
export function autoChildPosition(index: number): Point {
  return {
    x: CHILD_ORIGIN.x + (index % CHILDREN_PER_ROW) * CHILD_STEP.x,
    y: CHILD_ORIGIN.y + Math.floor(index / CHILDREN_PER_ROW) * CHILD_STEP.y,
  }
}

/** How a cell is coloured: disabled first, then holding stock, then bound, else empty. */
export function cellState(node: Pick<Location, 'status' | 'bound_product_id'>, qty: number): PlanCellState {
  if (node.status === 0) return 'disabled'
  if (qty > 0) return 'stocked'
  if (node.bound_product_id > 0) return 'bound'
  return 'empty'
}

/** Sums location stock per location id. */
export function quantitiesByLocation(rows: readonly { location_id: number; quantity: number }[]): Map<number, number> {
  const sums = new Map<number, number>()
  for (const row of rows) sums.set(row.location_id, (sums.get(row.location_id) ?? 0) + row.quantity)
  return sums
}

/** A node's code, else its name. */
export const cellLabel = (node: Pick<Location, 'code' | 'name'>): string => node.code || node.name

const kids = (node: Location): Location[] => node.children ?? []

/** Number of cell rows a level of `count` cells takes (one at least). */
const cellRows = (count: number): number => Math.max(1, Math.ceil(count / CELLS_PER_ROW))
const levelHeight = (count: number): number => cellRows(count) * (CELL_H + CELL_GAP) - CELL_GAP

/** The levels of a frame, bottom first, each with its cell nodes (not yet placed). */
export function frameLevels(
  frame: Location,
): { id: number; node: Location | null; label: string; cells: Location[] }[] {
  if (frame.node_type === 'box') return [{ id: frame.id, node: null, label: '', cells: [frame] }]
  if (frame.node_type !== 'shelf') return [binLevel(frame)]
  const levels = kids(frame)
    .filter((child) => child.node_type === 'bin')
    .map(binLevel)
  const looseBoxes = kids(frame).filter((child) => child.node_type === 'box')
  if (looseBoxes.length > 0) levels.push({ id: frame.id, node: null, label: '', cells: looseBoxes })
  return levels
}

/** A bin as a level: its boxes, or the bin itself as its one cell when it has none. */
function binLevel(bin: Location): { id: number; node: Location | null; label: string; cells: Location[] } {
  const boxes = kids(bin).filter((child) => child.node_type === 'box')
  return { id: bin.id, node: bin, label: bin.name || bin.code, cells: boxes.length > 0 ? boxes : [bin] }
}

/** The height of a frame with levels of the given cell counts. */
export function frameHeight(cellCounts: readonly number[]): number {
  if (cellCounts.length === 0) return FRAME_HEADER + FRAME_EMPTY_H
  return FRAME_HEADER + cellCounts.reduce((sum, count) => sum + levelHeight(count) + CELL_GAP, 0) + FRAME_PAD
}

function placeFrame(node: Location, parentBlockId: number, rel: Point, origin: Point, facts: PlanFacts): LaidFrame {
  const x = origin.x + rel.x
  const y = origin.y + rel.y
  const raw = frameLevels(node)
  const h = frameHeight(raw.map((level) => level.cells.length))
  // the bottom level is drawn lowest
  let bottom = y + h - FRAME_PAD
  const levels: LaidLevel[] = raw.map((level) => {
    const lh = levelHeight(level.cells.length)
    const top = bottom - lh
    bottom = top - CELL_GAP
    const cells = level.cells.map((cell, i): LaidCell => {
      const qty = facts.qtyByLocation.get(cell.id) ?? 0
      return {
        node: cell,
        x: x + FRAME_PAD + LEVEL_LABEL_W + (i % CELLS_PER_ROW) * (CELL_W + CELL_GAP),
        y: top + Math.floor(i / CELLS_PER_ROW) * (CELL_H + CELL_GAP),
        w: CELL_W,
        h: CELL_H,
        label: cellLabel(cell),
        productName: cell.bound_product_id > 0 ? (facts.productNames.get(cell.bound_product_id) ?? '') : '',
        qty,
        state: cellState(cell, qty),
      }
    })
    return { id: level.id, node: level.node, label: level.label, y: top, h: lh, cells }
  })
  return { node, parentBlockId, rel, x, y, w: FRAME_W, h, levels }
}

/** Where a node stands within its parent: a draft, else its saved place, else `auto`. */
function standing(node: Location, auto: Point, facts: PlanFacts): Point {
  const draft = facts.drafts?.get(node.id)
  if (draft) return { ...draft }
  if (isPlaced(node)) return { x: node.pos_x, y: node.pos_y }
  return auto
}

/** A node the plan draws at block level: a zone or area block, or a frame. */
const drawnAtBlockLevel = (node: Location): boolean =>
  isBlockType(node.node_type) || ['shelf', 'bin', 'box'].includes(node.node_type)

/**
 * Lays out the roots of one warehouse: zones and areas as blocks holding
 * their zones, areas and shelves; shelves (and loose bins and boxes) as
 * frames of levels of cells.
 */
export function layoutPlan(roots: readonly Location[], facts: PlanFacts): Plan {
  const plan: Plan = { blocks: [], frames: [], cells: [], width: 0, height: 0 }

  function place(
    node: Location,
    parentBlockId: number,
    rel: Point,
    origin: Point,
    depth: number,
  ): LaidBlock | LaidFrame {
    if (!isBlockType(node.node_type)) {
      const frame = placeFrame(node, parentBlockId, rel, origin, facts)
      plan.frames.push(frame)
      for (const level of frame.levels) plan.cells.push(...level.cells)
      return frame
    }
    const block: LaidBlock = {
      node,
      kind: node.node_type as BlockKind,
      parentBlockId,
      rel,
      x: origin.x + rel.x,
      y: origin.y + rel.y,
      w: 0,
      h: 0,
      depth,
    }
    plan.blocks.push(block)
    const min = depth === 0 ? BLOCK_MIN : NESTED_BLOCK_MIN
    let right = min.w
    let bottom = min.h
    kids(node)
      .filter(drawnAtBlockLevel)
      .forEach((child, index) => {
        const at = standing(child, autoChildPosition(index), facts)
        const laid = place(child, node.id, at, { x: block.x, y: block.y }, depth + 1)
        right = Math.max(right, at.x + laid.w + BLOCK_PAD)
        bottom = Math.max(bottom, at.y + laid.h + BLOCK_PAD)
      })
    block.w = right
    block.h = bottom
    return block
  }

  roots.filter(drawnAtBlockLevel).forEach((root, index) => {
    const at = standing(root, autoRootPosition(index), facts)
    const laid = place(root, 0, at, { x: 0, y: 0 }, 0)
    plan.width = Math.max(plan.width, laid.x + laid.w + PLAN_MARGIN)
    plan.height = Math.max(plan.height, laid.y + laid.h + PLAN_MARGIN)
  })
  for (const frame of plan.frames) {
    plan.width = Math.max(plan.width, frame.x + frame.w + PLAN_MARGIN)
    plan.height = Math.max(plan.height, frame.y + frame.h + PLAN_MARGIN)
  }
  return plan
}

/** The roots of one warehouse only. */
export const rootsOfWarehouse = (roots: readonly Location[], warehouseId: number): Location[] =>
  roots.filter((root) => root.warehouse_id === warehouseId)

// ---- the scene the flat, 2.5-D and 3-D drawings share

export interface DecorLike {
  id: number
  decor_type: string
  pos_x: number
  pos_y: number
  rotation: number
}

/** The plan as the drawings take it, with the search's marks. */
export function planScene(
  plan: Plan,
  decors: readonly DecorLike[],
  marked: readonly number[],
  current: number,
): PlanScene {
  return {
    blocks: plan.blocks.map((b) => ({
      id: b.node.id,
      label: b.node.name,
      kind: b.kind,
      x: b.x,
      y: b.y,
      w: b.w,
      h: b.h,
    })),
    shelves: plan.frames.map((f) => ({
      id: f.node.id,
      label: f.node.name,
      x: f.x,
      y: f.y,
      w: f.w,
      h: f.h,
      levels: f.levels.map((level) => ({
        id: level.id,
        label: level.label,
        cells: level.cells.map((c) => ({
          id: c.node.id,
          label: c.label,
          productName: c.productName,
          qty: c.qty,
          state: c.state,
        })),
      })),
    })),
    decors: decors.map((d): PlanSceneDecor => ({
      id: d.id,
      type: d.decor_type,
      x: d.pos_x,
      y: d.pos_y,
      rotation: d.rotation,
    })),
    marked: [...marked],
    current,
  }
}

// ---- search

export interface StockLike {
  location_id: number
  product_name: string
  product_code: string
}

/**
 * The bins and boxes a search can mark, in drawing order: each frame's
 * levels from the bottom, a bin holding boxes before its boxes.
 */
export function searchTargets(plan: Plan): Location[] {
  const found: Location[] = []
  for (const frame of plan.frames) {
    for (const level of frame.levels) {
      if (level.node && !level.cells.some((c) => c.node.id === level.node?.id)) found.push(level.node)
      for (const cell of level.cells) found.push(cell.node)
    }
  }
  return found
}

/**
 * The ids of the bins and boxes among `targets` that a search for `keyword`
 * marks, in their order: those whose code or name, bound product (name or
 * code) or stock (product name or code) holds the keyword, letter case
 * ignored. A blank keyword marks nothing.
 */
export function searchCells(
  targets: readonly Location[],
  keyword: string,
  stock: readonly StockLike[],
  products: readonly { id: number; name: string; code?: string }[],
): number[] {
  const needle = keyword.trim().toLowerCase()
  if (!needle) return []
  const holds = (text: string | undefined): boolean => !!text && text.toLowerCase().includes(needle)
  const byId = new Map(products.map((p) => [p.id, p]))
  const stocked = new Set(
    stock.filter((row) => holds(row.product_name) || holds(row.product_code)).map((row) => row.location_id),
  )
  return targets
    .filter((node) => {
      if (holds(node.code) || holds(node.name) || stocked.has(node.id)) return true
      const product = node.bound_product_id > 0 ? byId.get(node.bound_product_id) : undefined
      return !!product && (holds(product.name) || holds(product.code))
    })
    .map((node) => node.id)
}

/** The match after `current` (the first when `current` is none of them); 0 when nothing matches. */
export function nextMatch(marked: readonly number[], current: number): number {
  if (marked.length === 0) return 0
  const at = marked.indexOf(current)
  return marked[(at + 1) % marked.length]
}

// ---- zoom

/** The zoom one step in `direction` (+1 larger, -1 smaller), kept within 0.4 and 2. */
export function zoomStep(zoom: number, direction: 1 | -1): number {
  const next = Math.round((zoom + direction * ZOOM_STEP) * 100) / 100
  return Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, next))
}

// ---- editing

/** The innermost block holding the point (the later drawn, on top, among equals), leaving out `exceptId` and the blocks inside it; null outside every block. */
export function blockAt(plan: Plan, at: Point, exceptId = 0): LaidBlock | null {
  const excluded = new Set<number>()
  if (exceptId) {
    excluded.add(exceptId)
    // blocks are listed outer first, so one pass finds every block inside an excluded one
    for (const block of plan.blocks) if (excluded.has(block.parentBlockId)) excluded.add(block.node.id)
  }
  let found: LaidBlock | null = null
  for (const block of plan.blocks) {
    if (excluded.has(block.node.id)) continue
    const inside = at.x >= block.x && at.x < block.x + block.w && at.y >= block.y && at.y < block.y + block.h
    if (inside && (!found || block.depth >= found.depth)) found = block
  }
  return found
}

/** What dropping a shelf whose top-left corner ends at `corner` (absolute) with the pointer at `pointer` does. */
export interface ShelfDrop {
  /** The zone or area it lands in; 0 outside every block. */
  parentId: number
  /** Whether that is another parent than its own. */
  moved: boolean
  /** Its position within that parent. */
  rel: Point
}

export function shelfDrop(plan: Plan, frame: LaidFrame, corner: Point, pointer: Point): ShelfDrop {
  const target = blockAt(plan, pointer, frame.node.id)
  const origin = target ? { x: target.x, y: target.y } : { x: 0, y: 0 }
  const parentId = target?.node.id ?? 0
  return {
    parentId,
    moved: parentId !== frame.node.parent_id,
    rel: { x: Math.max(0, Math.round(corner.x - origin.x)), y: Math.max(0, Math.round(corner.y - origin.y)) },
  }
}

export interface LayoutItem {
  id: number
  pos_x: number
  pos_y: number
}

/** Every zone, area and shelf of the trees, depth first. */
export function layoutNodes(roots: readonly Location[]): Location[] {
  const found: Location[] = []
  const walk = (node: Location): void => {
    if (isBlockType(node.node_type) || node.node_type === 'shelf') found.push(node)
    kids(node).forEach(walk)
  }
  roots.forEach(walk)
  return found
}

/**
 * What "保存" sends: every zone, area and shelf at the place it is drawn
 * (within its parent block); one the plan does not draw at (20, 20).
 */
export function layoutSaveItems(roots: readonly Location[], plan: Plan): LayoutItem[] {
  const drawn = new Map<number, Point>()
  for (const block of plan.blocks) drawn.set(block.node.id, block.rel)
  for (const frame of plan.frames) drawn.set(frame.node.id, frame.rel)
  return layoutNodes(roots).map((node) => {
    const at = drawn.get(node.id) ?? ROOT_ORIGIN
    return { id: node.id, pos_x: Math.round(at.x), pos_y: Math.round(at.y) }
  })
}

/** What "恢复自动排布" sends: every zone, area and shelf back to automatic layout. */
export const layoutResetItems = (roots: readonly Location[]): LayoutItem[] =>
  layoutNodes(roots).map((node) => ({ id: node.id, pos_x: -1, pos_y: -1 }))

/** The name proposed for a new level of a shelf: the next number and "层". */
export function nextLevelName(shelf: Location): string {
  return String(kids(shelf).filter((child) => child.node_type === 'bin').length + 1) + '层'
}

/** A quarter turn further. */
export const rotatedQuarter = (rotation: number): number => (((rotation + 90) % 360) + 360) % 360

// ---- decorations

export const DECOR_TYPES: readonly { type: string; label: string; w: number; h: number }[] = [
  { type: 'pallet', label: '托盘', w: 44, h: 44 },
  { type: 'forklift', label: '叉车', w: 64, h: 36 },
  { type: 'wall', label: '墙体', w: 160, h: 12 },
  { type: 'door', label: '门', w: 64, h: 14 },
  { type: 'office', label: '办公区', w: 120, h: 80 },
  { type: 'camera', label: '监控', w: 36, h: 28 },
  { type: 'charger', label: '充电桩', w: 44, h: 36 },
]

export const NEW_DECOR_AT: Point = { x: 60, y: 60 }

/** The palette entry of a stored type; an unknown type is drawn as a small box with its own name. */
export function decorLook(type: string): { type: string; label: string; w: number; h: number } {
  return DECOR_TYPES.find((d) => d.type === type) ?? { type, label: type, w: 44, h: 44 }
}

// ---- the 2.5-D drawing

/** How much the 2.5-D drawing flattens the turned floor. */
export const ISO_FLATTEN = 0.58
/** Room above and below the 2.5-D drawing. */
export const ISO_MARGIN = 20

/**
 * The 2.5-D drawing of a plan of `width` by `height` at `zoom`: the floor
 * turned by 45° and flattened, shifted so that its left corner stays in
 * sight; answers the world's transform and the size of the stage holding it.
 */
export function isoView(
  width: number,
  height: number,
  zoom: number,
): { transform: string; width: number; height: number } {
  const diagonal = ((width + height) / Math.SQRT2) * zoom
  const shift = Math.round((height / Math.SQRT2) * zoom)
  return {
    transform: `translate(${shift}px, ${ISO_MARGIN}px) scale(${zoom}) scaleY(${ISO_FLATTEN}) rotate(45deg)`,
    width: Math.ceil(diagonal),
    height: Math.ceil(diagonal * ISO_FLATTEN) + 2 * ISO_MARGIN,
  }
}
