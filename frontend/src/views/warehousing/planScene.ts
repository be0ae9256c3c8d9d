// What the plan view draws, once laid out: the flat (and 2.5-D) drawing and
// the 3-D drawing take the same scene, so the three modes always show the
// same warehouse. Coordinates are plan units (the flat drawing's pixels at
// zoom 1), x to the right and y downwards, absolute within the warehouse.

/** How a cell is coloured: disabled, holding stock, bound but empty, or empty. */
export type PlanCellState = 'disabled' | 'stocked' | 'bound' | 'empty'

/** A bin or box. A bin without boxes is itself one cell of its level. */
export interface PlanSceneCell {
  id: number
  /** Code, else name. */
  label: string
  /** Name of the bound product ('' when none). */
  productName: string
  /** Quantity held in the cell's location stock. */
  qty: number
  state: PlanCellState
}

/** One level of a shelf (a bin): its cells left to right. */
export interface PlanSceneLevel {
  id: number
  label: string
  cells: PlanSceneCell[]
}

/** A shelf frame; its levels run from the floor upwards. */
export interface PlanSceneShelf {
  id: number
  label: string
  x: number
  y: number
  w: number
  h: number
  levels: PlanSceneLevel[]
}

/** A zone or area block (the floor area that holds shelves). */
export interface PlanSceneBlock {
  id: number
  label: string
  kind: 'zone' | 'area'
  x: number
  y: number
  w: number
  h: number
}

/** A decoration: 托盘, 叉车, 墙体, 门, 办公区, 监控 or 充电桩 by its stored type. */
export interface PlanSceneDecor {
  id: number
  type: string
  x: number
  y: number
  /** Degrees, 0, 90, 180 or 270. */
  rotation: number
}

export interface PlanScene {
  blocks: PlanSceneBlock[]
  shelves: PlanSceneShelf[]
  decors: PlanSceneDecor[]
  /** Ids of the cells the search marks. */
  marked: number[]
  /** The cell the search stepped to (0 when none). */
  current: number
}
