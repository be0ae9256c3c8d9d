// Colours of the plan view, shared by the flat and the 3-D drawings so that a
// cell looks the same in every mode.
import type { PlanCellState } from './planScene'

/** Colour of a cell by its state (the flat drawing edges its pale cells in these). */
export const planCellColours: Record<PlanCellState, string> = {
  disabled: '#aaaaaa',
  stocked: '#3aa55a',
  bound: '#4a8bdf',
  empty: '#ffffff',
}

/** Highlight of the cells the search marks, and of the one it stepped to. */
export const planMarkColours = {
  marked: '#f0a020',
  current: '#e6455a',
} as const

/** Floor of a zone and of an area block. */
export const planBlockColours = {
  zone: '#dbe8f7',
  area: '#e8f3df',
} as const
