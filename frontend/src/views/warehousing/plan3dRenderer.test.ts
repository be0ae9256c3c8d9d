import { describe, expect, it } from 'vitest'
import { buildPlanObjects } from './plan3dRenderer'
import type { PlanScene, PlanSceneCell } from './planScene'

const cell = (id: number, state: PlanSceneCell['state']): PlanSceneCell => ({
  id,
  label: `B-${id}`,
  productName: '',
  qty: state === 'stocked' ? 3 : 0,
  state,
})

const scene = (marked: number[], current: number): PlanScene => ({
  blocks: [
    { id: 1, label: 'A区', kind: 'zone', x: 20, y: 20, w: 440, h: 320 },
    { id: 2, label: 'B区', kind: 'area', x: 480, y: 20, w: 440, h: 320 },
  ],
  shelves: [
    {
      id: 3,
      label: '1号货架',
      x: 28,
      y: 28,
      w: 380,
      h: 260,
      levels: [
        { id: 4, label: '01层', cells: [cell(11, 'stocked'), cell(12, 'bound')] },
        { id: 5, label: '02层', cells: [cell(13, 'empty'), cell(14, 'disabled'), cell(15, 'empty')] },
      ],
    },
    { id: 6, label: '2号货架', x: 488, y: 28, w: 380, h: 260, levels: [] },
  ],
  decors: [
    { id: 7, type: 'forklift', x: 60, y: 60, rotation: 90 },
    { id: 8, type: 'wall', x: 0, y: 400, rotation: 0 },
  ],
  marked,
  current,
})

describe('3-D plan objects', () => {
  it.each([
    ['no search', [], 0, 0, 0],
    ['two marked', [11, 13], 0, 2, 0],
    ['marked and stepped to', [11, 13], 13, 2, 13],
    ['a mark that is no cell', [99], 99, 0, 0],
  ])(
    'draws every block, shelf, level, cell and decoration: %s',
    (_name, marked, current, markedCount, drawnCurrent) => {
      const objects = buildPlanObjects(scene(marked, current))
      expect(objects.counts).toEqual({
        blocks: 2,
        shelves: 2,
        levels: 2,
        cells: 5,
        decors: 2,
        marked: markedCount,
        current: drawnCurrent,
      })
      const cellIds: unknown[] = []
      objects.group.traverse((o) => {
        if (o.userData.cellId !== undefined) cellIds.push(o.userData.cellId)
      })
      expect(cellIds).toEqual([11, 12, 13, 14, 15])
      expect(() => objects.dispose()).not.toThrow()
    },
  )

  it('draws an empty scene', () => {
    const objects = buildPlanObjects({ blocks: [], shelves: [], decors: [], marked: [], current: 0 })
    expect(objects.counts.cells).toBe(0)
    objects.dispose()
  })
})
