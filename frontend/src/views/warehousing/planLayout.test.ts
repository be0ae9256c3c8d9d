import { describe, expect, it } from 'vitest'
import type { Location } from '../../api/warehousing'
import { blankLocation } from './locationTree'
import {
  BLOCK_MIN,
  CELL_GAP,
  CELL_W,
  FRAME_W,
  autoChildPosition,
  autoRootPosition,
  blockAt,
  cellState,
  frameHeight,
  isoView,
  layoutPlan,
  layoutResetItems,
  layoutSaveItems,
  nextLevelName,
  nextMatch,
  planScene,
  quantitiesByLocation,
  rootsOfWarehouse,
  rotatedQuarter,
  searchCells,
  searchTargets,
  shelfDrop,
  zoomStep,
  type PlanFacts,
} from './planLayout'

const node = (id: number, type: string, children: Location[] = [], extra: Partial<Location> = {}): Location => ({
  ...blankLocation(1, 0, 'zone'),
  id,
  node_type: type,
  name: `N${id}`,
  code: `C${id}`,
  children,
  ...extra,
})

const facts = (extra: Partial<PlanFacts> = {}): PlanFacts => ({
  qtyByLocation: new Map(),
  productNames: new Map(),
  ...extra,
})

/** Two zones of two shelves each; the first shelf has a bin with three boxes, the second a bare bin. */
function twoZones(): Location[] {
  const boxes = [node(111, 'box'), node(112, 'box'), node(113, 'box')]
  return [
    node(1, 'zone', [
      node(11, 'shelf', [node(110, 'bin', boxes, { parent_id: 11 })], { parent_id: 1 }),
      node(12, 'shelf', [node(120, 'bin', [], { parent_id: 12 })], { parent_id: 1 }),
    ]),
    node(2, 'zone', [node(21, 'shelf', [], { parent_id: 2 }), node(22, 'shelf', [], { parent_id: 2 })]),
  ]
}

const at = (x: number, y: number) => ({ x, y })

describe('automatic layout', () => {
  it.each([
    [0, at(20, 20)],
    [1, at(480, 20)],
    [2, at(940, 20)],
    [3, at(20, 360)],
    [7, at(480, 700)],
  ])('puts root %i at %o', (index, expected) => {
    expect(autoRootPosition(index)).toEqual(expected)
  })

  it.each([
    [0, at(8, 8)],
    [1, at(408, 8)],
    [2, at(8, 288)],
    [5, at(408, 568)],
  ])('puts child %i at %o within its block', (index, expected) => {
    expect(autoChildPosition(index)).toEqual(expected)
  })

  it('lays out two zones of two shelves each at the automatic places', () => {
    const plan = layoutPlan(twoZones(), facts())
    const where = Object.fromEntries(
      [...plan.blocks, ...plan.frames].map((b) => [b.node.id, [b.x, b.y, b.rel.x, b.rel.y]]),
    )
    expect(where).toEqual({
      1: [20, 20, 20, 20],
      2: [480, 20, 480, 20],
      11: [28, 28, 8, 8],
      12: [428, 28, 408, 8],
      21: [488, 28, 8, 8],
      22: [888, 28, 408, 8],
    })
    // a block holds its frames
    const zone = plan.blocks[0]
    expect(zone.w).toBe(408 + FRAME_W + 8)
    expect(zone.h).toBe(BLOCK_MIN.h)
  })

  it('keeps saved and moved places, and lays out the rest by their index', () => {
    const roots = twoZones()
    roots[0].pos_x = 100
    roots[0].pos_y = 0
    roots[1].pos_x = 50 // only one coordinate: still automatic
    const plan = layoutPlan(roots, facts({ drafts: new Map([[12, at(8, 200)]]) }))
    const byId = new Map([...plan.blocks, ...plan.frames].map((b) => [b.node.id, b]))
    expect([byId.get(1)?.x, byId.get(1)?.y]).toEqual([100, 0])
    expect([byId.get(2)?.x, byId.get(2)?.y]).toEqual([480, 20])
    expect([byId.get(12)?.x, byId.get(12)?.y]).toEqual([108, 200])
  })

  it('nests areas inside zones and places roots that are shelves like other roots', () => {
    const roots = [node(1, 'zone', [node(5, 'area', [node(6, 'shelf')]), node(7, 'shelf')]), node(3, 'shelf')]
    const plan = layoutPlan(roots, facts())
    expect(plan.blocks.map((b) => [b.node.id, b.depth, b.x, b.y])).toEqual([
      [1, 0, 20, 20],
      [5, 1, 28, 28],
    ])
    expect(plan.frames.map((f) => [f.node.id, f.parentBlockId, f.x, f.y])).toEqual([
      [6, 5, 36, 36],
      [7, 1, 428, 28],
      [3, 0, 480, 20],
    ])
  })

  it('keeps only the roots of the chosen warehouse', () => {
    const roots = [node(1, 'zone'), node(2, 'zone', [], { warehouse_id: 2 })]
    expect(rootsOfWarehouse(roots, 2).map((r) => r.id)).toEqual([2])
  })
})

describe('frames and cells', () => {
  it('draws boxes as cells of their bin, a bare bin as its own cell, bottom level lowest', () => {
    const plan = layoutPlan(twoZones(), facts())
    const shelf = plan.frames.find((f) => f.node.id === 11)!
    expect(shelf.levels.map((l) => l.cells.map((c) => c.node.id))).toEqual([[111, 112, 113]])
    expect(shelf.levels[0].cells.map((c) => c.x - shelf.x)).toEqual([
      46,
      46 + CELL_W + CELL_GAP,
      46 + 2 * (CELL_W + CELL_GAP),
    ])
    expect(plan.frames.find((f) => f.node.id === 12)!.levels[0].cells.map((c) => c.node.id)).toEqual([120])
    expect(plan.cells.map((c) => c.node.id)).toEqual([111, 112, 113, 120])

    const twoLevels = layoutPlan(
      [node(5, 'shelf', [node(6, 'bin', [], { name: '1层' }), node(7, 'bin', [], { name: '2层' })])],
      facts(),
    ).frames[0]
    expect(twoLevels.levels.map((l) => l.label)).toEqual(['1层', '2层'])
    expect(twoLevels.levels[0].y).toBeGreaterThan(twoLevels.levels[1].y)
    expect(twoLevels.h).toBe(frameHeight([1, 1]))
  })

  it('wraps a long level and puts boxes right under a shelf on a level of their own', () => {
    const boxes = Array.from({ length: 7 }, (_, i) => node(100 + i, 'box'))
    const frame = layoutPlan([node(5, 'shelf', [node(6, 'bin', boxes), node(9, 'box')])], facts()).frames[0]
    expect(frame.levels.map((l) => [l.id, l.cells.length])).toEqual([
      [6, 7],
      [5, 1],
    ])
    const rows = new Set(frame.levels[0].cells.map((c) => c.y))
    expect(rows.size).toBe(2)
    expect(frame.h).toBe(frameHeight([7, 1]))
    expect(frameHeight([7])).toBeGreaterThan(frameHeight([5]))
  })

  it.each([
    ['disabled wins over stock', 0, 5, 3, 'disabled'],
    ['stock above 0', 1, 0, 2, 'stocked'],
    ['bound without stock', 1, 7, 0, 'bound'],
    ['nothing', 1, 0, 0, 'empty'],
    ['stock at 0 of a bound cell', 1, 7, 0, 'bound'],
  ])('colours a cell: %s', (_, status, bound, qty, state) => {
    expect(cellState({ status, bound_product_id: bound }, qty)).toBe(state)
  })

  it('fills cells with code or name, product name and summed quantity', () => {
    const roots = [
      node(5, 'shelf', [
        node(6, 'bin', [
          node(7, 'box', [], { bound_product_id: 40 }),
          node(8, 'box', [], { code: '', name: '八号' }),
          node(9, 'box', [], { status: 0, bound_product_id: 41 }),
          node(10, 'box'),
        ]),
      ]),
    ]
    const qty = quantitiesByLocation([
      { location_id: 7, quantity: 2 },
      { location_id: 7, quantity: 1.5 },
      { location_id: 99, quantity: 4 },
    ])
    const plan = layoutPlan(roots, facts({ qtyByLocation: qty, productNames: new Map([[40, '矿泉水']]) }))
    expect(plan.cells.map((c) => [c.label, c.productName, c.qty, c.state])).toEqual([
      ['C7', '矿泉水', 3.5, 'stocked'],
      ['八号', '', 0, 'empty'],
      ['C9', '', 0, 'disabled'],
      ['C10', '', 0, 'empty'],
    ])
  })

  it('hands the same cells to the scene the 3-D drawing takes', () => {
    const plan = layoutPlan(twoZones(), facts())
    const scene = planScene(plan, [{ id: 3, decor_type: 'forklift', pos_x: 60, pos_y: 60, rotation: 90 }], [112], 112)
    expect(scene.blocks.map((b) => [b.id, b.kind, b.x, b.y])).toEqual([
      [1, 'zone', 20, 20],
      [2, 'zone', 480, 20],
    ])
    expect(scene.shelves.flatMap((s) => s.levels.flatMap((l) => l.cells.map((c) => c.id)))).toEqual(
      plan.cells.map((c) => c.node.id),
    )
    expect(scene.decors).toEqual([{ id: 3, type: 'forklift', x: 60, y: 60, rotation: 90 }])
    expect([scene.marked, scene.current]).toEqual([[112], 112])
  })
})

describe('search', () => {
  const roots = [
    node(5, 'shelf', [
      node(
        6,
        'bin',
        [
          node(7, 'box', [], { code: 'A-001' }),
          node(8, 'box', [], { code: 'A-002', bound_product_id: 40 }),
          node(9, 'box', [], { code: 'B-001' }),
        ],
        { code: 'L-1', name: '一层' },
      ),
      node(10, 'bin', [], { code: 'L-2', name: '二层' }),
    ]),
  ]
  const targets = searchTargets(layoutPlan(roots, facts()))
  const stock = [{ location_id: 9, product_name: '山泉矿泉水', product_code: 'P-9' }]
  const products = [{ id: 40, name: '苏打饼干', code: 'SD' }]

  it('searches bins holding boxes before their boxes, and bare bins as cells', () => {
    expect(targets.map((t) => t.id)).toEqual([6, 7, 8, 9, 10])
  })

  it.each([
    ['a-00', [7, 8]],
    ['  B-001 ', [9]],
    ['矿泉', [9]],
    ['p-9', [9]],
    ['饼干', [8]],
    ['sd', [8]],
    ['l-', [6, 10]],
    ['层', [6, 10]],
    ['无此物', []],
    ['   ', []],
  ])('marks the bins and boxes matching %j', (keyword, expected) => {
    expect(searchCells(targets, keyword, stock, products)).toEqual(expected)
  })

  it.each([
    [[7, 8, 9], 0, 7],
    [[7, 8, 9], 7, 8],
    [[7, 8, 9], 9, 7],
    [[7, 8, 9], 42, 7],
    [[], 7, 0],
  ])('steps through %o from %i to %i', (marked, current, next) => {
    expect(nextMatch(marked, current)).toBe(next)
  })
})

describe('zoom', () => {
  it.each([
    [1, 1, 1.15],
    [1, -1, 0.85],
    [0.55, -1, 0.4],
    [0.4, -1, 0.4],
    [1.9, 1, 2],
    [2, 1, 2],
  ])('from %f one step %i is %f', (zoom, direction, expected) => {
    expect(zoomStep(zoom, direction as 1 | -1)).toBe(expected)
  })

  it('reaches both ends from 1 in steps', () => {
    let z = 1
    const up: number[] = []
    for (let i = 0; i < 10; i++) up.push((z = zoomStep(z, 1)))
    expect(up.slice(0, 7)).toEqual([1.15, 1.3, 1.45, 1.6, 1.75, 1.9, 2])
    z = 1
    for (let i = 0; i < 10; i++) z = zoomStep(z, -1)
    expect(z).toBe(0.4)
  })
})

describe('layout editing', () => {
  const plan = layoutPlan(twoZones(), facts())
  const shelf = plan.frames.find((f) => f.node.id === 11)!

  it.each([
    ['inside the first zone', at(30, 30), 1],
    ['inside the second zone', at(500, 40), 2],
    ['outside every block', at(5, 5), null],
  ])('finds the block %s', (_, point, id) => {
    expect(blockAt(plan, point)?.node.id ?? null).toBe(id)
  })

  it('prefers the innermost block and never the dragged block or blocks inside it', () => {
    const nested = layoutPlan([node(1, 'zone', [node(5, 'area', [node(6, 'area')])])], facts())
    expect(blockAt(nested, at(40, 40))?.node.id).toBe(6)
    expect(blockAt(nested, at(40, 40), 5)?.node.id).toBe(1)
  })

  it.each([
    ['on the other zone', at(490, 100), at(600, 120), { parentId: 2, moved: true, rel: at(10, 80) }],
    ['on its own zone', at(40, 60), at(50, 70), { parentId: 1, moved: false, rel: at(20, 40) }],
    ['outside every block', at(20, 700), at(30, 710), { parentId: 0, moved: true, rel: at(20, 700) }],
    ['beyond the top-left edge', at(470, 10), at(485, 25), { parentId: 2, moved: true, rel: at(0, 0) }],
  ])('drops a shelf %s', (_, corner, pointer, expected) => {
    expect(shelfDrop(plan, shelf, corner, pointer)).toEqual(expected)
  })

  it('saves every zone, area and shelf where it is drawn, within its parent', () => {
    const roots = twoZones()
    const withDraft = layoutPlan(roots, facts({ drafts: new Map([[1, at(30, 40)]]) }))
    expect(layoutSaveItems(roots, withDraft)).toEqual([
      { id: 1, pos_x: 30, pos_y: 40 },
      { id: 11, pos_x: 8, pos_y: 8 },
      { id: 12, pos_x: 408, pos_y: 8 },
      { id: 2, pos_x: 480, pos_y: 20 },
      { id: 21, pos_x: 8, pos_y: 8 },
      { id: 22, pos_x: 408, pos_y: 8 },
    ])
  })

  it('saves a zone the plan does not draw at (20, 20)', () => {
    const roots = [node(5, 'shelf', [node(6, 'bin', [node(7, 'zone')])])]
    expect(layoutSaveItems(roots, layoutPlan(roots, facts()))).toEqual([
      { id: 5, pos_x: 20, pos_y: 20 },
      { id: 7, pos_x: 20, pos_y: 20 },
    ])
  })

  it('resets every zone, area and shelf to -1, leaving bins and boxes out', () => {
    expect(layoutResetItems(twoZones()).map((i) => [i.id, i.pos_x, i.pos_y])).toEqual(
      [1, 11, 12, 2, 21, 22].map((id) => [id, -1, -1]),
    )
  })

  it.each([
    [node(5, 'shelf'), '1层'],
    [node(5, 'shelf', [node(6, 'bin'), node(7, 'bin'), node(8, 'box')]), '3层'],
  ])('proposes the next level of a shelf', (shelfNode, name) => {
    expect(nextLevelName(shelfNode)).toBe(name)
  })

  it.each([
    [0, 90],
    [90, 180],
    [270, 0],
    [360, 90],
  ])('turns %i by a quarter to %i', (from, to) => {
    expect(rotatedQuarter(from)).toBe(to)
  })
})

describe('2.5-D drawing', () => {
  it.each([
    [1000, 400, 1],
    [1000, 400, 0.4],
    [300, 900, 2],
  ])('keeps every corner of a %i by %i floor at zoom %f inside its stage', (w, h, zoom) => {
    const view = isoView(w, h, zoom)
    const [, tx, ty] = /translate\((\S+)px, (\S+)px\)/.exec(view.transform)!.map(Number)
    // turned by 45°, flattened, scaled and shifted as the transform says
    const corner = (x: number, y: number) => ({
      x: tx + (zoom * (x - y)) / Math.SQRT2,
      y: ty + (zoom * 0.58 * (x + y)) / Math.SQRT2,
    })
    for (const p of [corner(0, 0), corner(w, 0), corner(0, h), corner(w, h)]) {
      expect(p.x).toBeGreaterThanOrEqual(-1)
      expect(p.x).toBeLessThanOrEqual(view.width + 1)
      expect(p.y).toBeGreaterThanOrEqual(0)
      expect(p.y).toBeLessThanOrEqual(view.height)
    }
  })
})
