// Where the 3-D plan puts its boxes. Plan units carry over one to one: the
// plan's x runs along the 3-D x axis, the plan's y (downwards on screen)
// along the 3-D z axis, and heights go up the y axis. Every box is given by
// its centre and its full sizes, so a unit cube scaled and moved draws it.
import { DECOR_TYPES, decorLook } from './planLayout'
import type { PlanScene, PlanSceneBlock, PlanSceneCell, PlanSceneDecor, PlanSceneShelf } from './planScene'

export interface Box3D {
  /** Centre. */
  x: number
  y: number
  z: number
  /** Full sizes along x, y (height) and z. */
  w: number
  h: number
  d: number
  /** Turn about the vertical axis through the centre, radians. */
  turn: number
}

export interface Point3D {
  x: number
  y: number
  z: number
}

/** Sizes of the racks, in plan units. */
export const RACK = {
  /** Thickness of a block's floor slab; racks stand on it. */
  floor: 2,
  /** Height of one level. */
  levelHeight: 44,
  /** Thickness of a level's slab. */
  slab: 3,
  /** Side of an upright. */
  post: 4,
  /** Deepest a rack gets; a shallower frame gives a shallower rack. */
  depth: 60,
  /** Space around each cell. */
  gap: 2,
  /** Margin between a shelf frame and its rack. */
  inset: 4,
} as const

/** A box with its centre from plan corner, sizes and base height. */
function boxAt(left: number, top: number, bottom: number, w: number, h: number, d: number, turn = 0): Box3D {
  return { x: left + w / 2, y: bottom + h / 2, z: top + d / 2, w, h, d, turn }
}

export interface BlockLayout {
  block: PlanSceneBlock
  floor: Box3D
  labelAt: Point3D
}

export function blockLayout(block: PlanSceneBlock): BlockLayout {
  const w = Math.max(block.w, 1)
  const d = Math.max(block.h, 1)
  return {
    block,
    floor: boxAt(block.x, block.y, 0, w, RACK.floor, d),
    labelAt: { x: block.x + w / 2, y: RACK.floor + 4, z: block.y + d - 6 },
  }
}

export interface CellLayout {
  cell: PlanSceneCell
  box: Box3D
}

export interface LevelLayout {
  id: number
  label: string
  slab: Box3D
  cells: CellLayout[]
}

export interface ShelfLayout {
  shelf: PlanSceneShelf
  posts: Box3D[]
  levels: LevelLayout[]
  /** Top of the uprights. */
  height: number
  labelAt: Point3D
}

/**
 * A shelf as a rack standing in the middle of its frame: four uprights, one
 * slab per level from the floor up, and the level's cells side by side on
 * its slab, left to right.
 */
export function shelfLayout(shelf: PlanSceneShelf): ShelfLayout {
  const width = Math.max(shelf.w - 2 * RACK.inset, 2 * RACK.post + 2)
  const depth = Math.max(Math.min(RACK.depth, shelf.h - 2 * RACK.inset), 8)
  const left = shelf.x + (shelf.w - width) / 2
  const top = shelf.y + (shelf.h - depth) / 2
  const base = RACK.floor
  const height = Math.max(shelf.levels.length, 1) * RACK.levelHeight
  const posts = [
    [left, top],
    [left + width - RACK.post, top],
    [left, top + depth - RACK.post],
    [left + width - RACK.post, top + depth - RACK.post],
  ].map(([px, pz]) => boxAt(px, pz, base, RACK.post, height, RACK.post))

  const innerLeft = left + RACK.post
  const innerWidth = width - 2 * RACK.post
  const cellHeight = RACK.levelHeight - RACK.slab - 3 * RACK.gap
  const cellDepth = depth - 2 * RACK.gap
  const levels = shelf.levels.map((level, index) => {
    const bottom = base + index * RACK.levelHeight
    const count = level.cells.length
    const cellWidth = count > 0 ? (innerWidth - RACK.gap * (count + 1)) / count : 0
    return {
      id: level.id,
      label: level.label,
      slab: boxAt(innerLeft, top, bottom, innerWidth, RACK.slab, depth),
      cells: level.cells.map((cell, i) => ({
        cell,
        box: boxAt(
          innerLeft + RACK.gap + i * (cellWidth + RACK.gap),
          top + RACK.gap,
          bottom + RACK.slab + RACK.gap,
          Math.max(cellWidth, 0.5),
          cellHeight,
          cellDepth,
        ),
      })),
    }
  })
  return {
    shelf,
    posts,
    levels,
    height,
    labelAt: { x: left + width / 2, y: base + height + 12, z: top + depth / 2 },
  }
}

/** One solid of a decoration, in the decoration's own plan square before turning. */
interface DecorPart {
  left: number
  top: number
  bottom: number
  w: number
  h: number
  d: number
  colour: string
  opacity?: number
}

interface DecorShape {
  /** Footprint on the plan (before turning). */
  w: number
  d: number
  parts: DecorPart[]
}

// Each type is a few plain solids standing in the flat drawing's footprint.
const decorParts: Record<string, DecorPart[]> = {
  pallet: [
    { left: 0, top: 0, bottom: 0, w: 44, h: 4, d: 44, colour: '#b5835a' },
    { left: 0, top: 0, bottom: 6, w: 44, h: 4, d: 44, colour: '#c89b6d' },
  ],
  forklift: [
    { left: 14, top: 0, bottom: 0, w: 50, h: 30, d: 36, colour: '#f2a93b' },
    { left: 8, top: 4, bottom: 0, w: 6, h: 72, d: 28, colour: '#606266' },
    { left: 0, top: 6, bottom: 0, w: 14, h: 3, d: 6, colour: '#303133' },
    { left: 0, top: 24, bottom: 0, w: 14, h: 3, d: 6, colour: '#303133' },
  ],
  wall: [{ left: 0, top: 0, bottom: 0, w: 160, h: 80, d: 12, colour: '#7d8794' }],
  door: [{ left: 0, top: 4, bottom: 0, w: 64, h: 70, d: 6, colour: '#4a8bdf', opacity: 0.6 }],
  office: [{ left: 0, top: 0, bottom: 0, w: 120, h: 40, d: 80, colour: '#9a7ad6', opacity: 0.35 }],
  camera: [
    { left: 16, top: 12, bottom: 0, w: 4, h: 90, d: 4, colour: '#606266' },
    { left: 8, top: 8, bottom: 90, w: 20, h: 10, d: 12, colour: '#dd6666' },
  ],
  charger: [
    { left: 7, top: 8, bottom: 0, w: 30, h: 50, d: 20, colour: '#67c23a' },
    { left: 13, top: 28, bottom: 28, w: 18, h: 14, d: 1, colour: '#303133' },
  ],
}

const unknownParts: DecorPart[] = [{ left: 0, top: 0, bottom: 0, w: 44, h: 20, d: 44, colour: '#c0c4cc' }]

/** A stored type, or its palette word, drawn on the flat plan's footprint. */
function decorShape(stored: string): DecorShape {
  const type = DECOR_TYPES.find((d) => d.label === stored)?.type ?? stored
  const look = decorLook(type)
  return { w: look.w, d: look.h, parts: decorParts[type] ?? unknownParts }
}

/** Plan footprint of a decoration type, before turning. */
export function decorFootprint(type: string): { w: number; h: number } {
  const shape = decorShape(type)
  return { w: shape.w, h: shape.d }
}

export interface DecorLayout {
  decor: PlanSceneDecor
  parts: { box: Box3D; colour: string; opacity: number }[]
}

/**
 * A decoration stands with its unturned footprint's corner at its plan
 * position and turns clockwise on the plan (seen from above) about the
 * footprint's centre by its rotation.
 */
export function decorLayout(decor: PlanSceneDecor): DecorLayout {
  const shape = decorShape(decor.type)
  const angle = (((decor.rotation % 360) + 360) % 360) * (Math.PI / 180)
  const cos = Math.cos(angle)
  const sin = Math.sin(angle)
  const cx = decor.x + shape.w / 2
  const cz = decor.y + shape.d / 2
  return {
    decor,
    parts: shape.parts.map((part) => {
      const ox = part.left + part.w / 2 - shape.w / 2
      const oz = part.top + part.d / 2 - shape.d / 2
      return {
        box: {
          x: cx + ox * cos - oz * sin,
          y: part.bottom + part.h / 2,
          z: cz + ox * sin + oz * cos,
          w: part.w,
          h: part.h,
          d: part.d,
          // Clockwise on a plan whose y runs downwards is a negative turn about the upward axis.
          turn: angle === 0 ? 0 : -angle,
        },
        colour: part.colour,
        opacity: part.opacity ?? 1,
      }
    }),
  }
}

export interface Bounds3D {
  min: Point3D
  max: Point3D
}

export interface SceneLayout {
  blocks: BlockLayout[]
  shelves: ShelfLayout[]
  decors: DecorLayout[]
  bounds: Bounds3D
  cellCount: number
}

/** Extent of boxes (turned ones by their circle about the vertical axis). */
export function boundsOf(boxes: Box3D[]): Bounds3D {
  if (boxes.length === 0) return { min: { x: 0, y: 0, z: 0 }, max: { x: 400, y: 0, z: 300 } }
  const min = { x: Infinity, y: Infinity, z: Infinity }
  const max = { x: -Infinity, y: -Infinity, z: -Infinity }
  for (const b of boxes) {
    const half = b.turn === 0 ? { x: b.w / 2, z: b.d / 2 } : turnedHalf(b)
    min.x = Math.min(min.x, b.x - half.x)
    max.x = Math.max(max.x, b.x + half.x)
    min.y = Math.min(min.y, b.y - b.h / 2)
    max.y = Math.max(max.y, b.y + b.h / 2)
    min.z = Math.min(min.z, b.z - half.z)
    max.z = Math.max(max.z, b.z + half.z)
  }
  return { min, max }
}

function turnedHalf(b: Box3D): { x: number; z: number } {
  const cos = Math.abs(Math.cos(b.turn))
  const sin = Math.abs(Math.sin(b.turn))
  return { x: (b.w * cos + b.d * sin) / 2, z: (b.w * sin + b.d * cos) / 2 }
}

export function sceneLayout(scene: PlanScene): SceneLayout {
  const blocks = scene.blocks.map(blockLayout)
  const shelves = scene.shelves.map(shelfLayout)
  const decors = scene.decors.map(decorLayout)
  const boxes = [
    ...blocks.map((b) => b.floor),
    ...shelves.flatMap((s) => s.posts),
    ...decors.flatMap((d) => d.parts.map((p) => p.box)),
  ]
  return {
    blocks,
    shelves,
    decors,
    bounds: boundsOf(boxes),
    cellCount: shelves.reduce((n, s) => n + s.levels.reduce((m, l) => m + l.cells.length, 0), 0),
  }
}

/** How a cell is highlighted by the search. */
export function cellMark(scene: Pick<PlanScene, 'marked' | 'current'>, id: number): 'current' | 'marked' | 'none' {
  if (scene.current !== 0 && scene.current === id) return 'current'
  return scene.marked.includes(id) ? 'marked' : 'none'
}

/** How far down the camera looks at the scene (about 37 degrees). */
const CAMERA_UP = 0.6
const CAMERA_BACK = 0.8
/** Room left around the scene (its nearer edge looks larger than the middle). */
const CAMERA_MARGIN = 1.4

/**
 * Camera placement that shows the whole scene: looking at the middle of its
 * floor from the front (larger plan y) and above, just far enough back that
 * the floor's width fits the view's width and its depth, foreshortened, with
 * the tallest solid fits the view's height.
 */
export function cameraFor(
  bounds: Bounds3D,
  fovDegrees: number,
  aspect: number,
): { position: Point3D; target: Point3D } {
  const target = {
    x: (bounds.min.x + bounds.max.x) / 2,
    y: bounds.min.y,
    z: (bounds.min.z + bounds.max.z) / 2,
  }
  const width = Math.max(bounds.max.x - bounds.min.x, 1)
  const depth = bounds.max.z - bounds.min.z
  const height = bounds.max.y - bounds.min.y
  const halfTall = Math.tan((fovDegrees * Math.PI) / 360)
  const halfWide = halfTall * (aspect > 0 ? aspect : 1)
  const seenTall = depth * CAMERA_UP + height * CAMERA_BACK
  const distance = Math.max(width / 2 / halfWide, seenTall / 2 / halfTall) * CAMERA_MARGIN
  return {
    position: { x: target.x, y: target.y + distance * CAMERA_UP, z: target.z + distance * CAMERA_BACK },
    target,
  }
}
