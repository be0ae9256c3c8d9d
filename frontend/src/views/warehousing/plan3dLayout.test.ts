// @vitest-environment node
import { describe, expect, it } from 'vitest'
import {
  RACK,
  blockLayout,
  boundsOf,
  cameraFor,
  cellMark,
  decorFootprint,
  decorLayout,
  sceneLayout,
  shelfLayout,
  type Box3D,
} from './plan3dLayout'
import type { PlanSceneCell, PlanSceneShelf } from './planScene'

const cell = (id: number): PlanSceneCell => ({ id, label: `C${id}`, productName: '', qty: 0, state: 'empty' })

const shelf = (cellsPerLevel: number[], frame = { x: 100, y: 50, w: 208, h: 120 }): PlanSceneShelf => ({
  id: 1,
  label: 'S',
  ...frame,
  levels: cellsPerLevel.map((n, l) => ({
    id: 10 + l,
    label: `L${l}`,
    cells: Array.from({ length: n }, (_, i) => cell(100 * (l + 1) + i)),
  })),
})

const box = (x: number, y: number, z: number, w: number, h: number, d: number, turn = 0): Box3D => ({
  x,
  y,
  z,
  w,
  h,
  d,
  turn,
})

/** Rounds every number so that sines and cosines compare cleanly. */
const round = (b: Box3D): Box3D =>
  Object.fromEntries(Object.entries(b).map(([k, v]) => [k, Math.round(v * 1000) / 1000 + 0])) as unknown as Box3D

describe('3-D plan layout', () => {
  it.each([
    ['zone at the origin', { x: 0, y: 0, w: 400, h: 300 }, box(200, 1, 150, 400, 2, 300)],
    ['area further on', { x: 480, y: 20, w: 440, h: 320 }, box(700, 1, 180, 440, 2, 320)],
    ['a block without size still shows', { x: 5, y: 5, w: 0, h: 0 }, box(5.5, 1, 5.5, 1, 2, 1)],
  ])('lays a block on the floor: %s', (_name, frame, floor) => {
    const laid = blockLayout({ id: 1, label: 'A区', kind: 'zone', ...frame })
    expect(laid.floor).toEqual(floor)
    expect(laid.labelAt.y).toBeGreaterThan(RACK.floor)
  })

  it.each([
    // cells per level, expected level count, expected cell count, rack height
    [[], 0, 0, RACK.levelHeight],
    [[3], 1, 3, RACK.levelHeight],
    [[2, 0, 5], 3, 7, 3 * RACK.levelHeight],
  ])('stacks levels %j upwards', (levels, levelCount, cellCount, height) => {
    const laid = shelfLayout(shelf(levels))
    expect(laid.levels).toHaveLength(levelCount)
    expect(laid.levels.reduce((n, l) => n + l.cells.length, 0)).toBe(cellCount)
    expect(laid.height).toBe(height)
    expect(laid.posts).toHaveLength(4)
    for (const post of laid.posts) expect(post.y - post.h / 2).toBe(RACK.floor)
    laid.levels.forEach((level, i) => {
      expect(level.slab.y - level.slab.h / 2).toBe(RACK.floor + i * RACK.levelHeight)
      for (const c of level.cells) {
        // Each cell sits on its slab and below the next level.
        expect(c.box.y - c.box.h / 2).toBeGreaterThanOrEqual(level.slab.y + level.slab.h / 2)
        expect(c.box.y + c.box.h / 2).toBeLessThanOrEqual(RACK.floor + (i + 1) * RACK.levelHeight)
      }
    })
  })

  it('puts a level of cells left to right inside the uprights without overlaps', () => {
    // Frame 208 wide: rack 200 wide from x 104, 192 inside the uprights from x 108.
    const laid = shelfLayout(shelf([4]))
    const cells = laid.levels[0].cells.map((c) => c.box)
    expect(laid.levels[0].cells.map((c) => c.cell.id)).toEqual([100, 101, 102, 103])
    const width = (192 - RACK.gap * 5) / 4
    cells.forEach((b, i) => {
      expect(b.w).toBeCloseTo(width)
      expect(b.x - b.w / 2).toBeCloseTo(108 + RACK.gap + i * (width + RACK.gap))
    })
    expect(cells[3].x + cells[3].w / 2).toBeCloseTo(108 + 192 - RACK.gap)
    // The rack is centred in the frame's depth and no deeper than RACK.depth.
    expect(laid.levels[0].slab.z).toBe(50 + 60)
    expect(laid.levels[0].slab.d).toBe(RACK.depth)
  })

  it.each([
    ['a deep frame gives the full rack depth', 200, RACK.depth],
    ['a shallow frame gives a shallower rack', 40, 40 - 2 * RACK.inset],
    ['a flat frame keeps a little depth', 4, 8],
  ])('%s', (_name, frameDepth, rackDepth) => {
    expect(shelfLayout(shelf([1], { x: 0, y: 0, w: 100, h: frameDepth })).levels[0].slab.d).toBe(rackDepth)
  })

  it.each([
    // type, rotation, the first part's box
    ['pallet', 0, box(22, 2, 22, 44, 4, 44)],
    ['托盘', 0, box(22, 2, 22, 44, 4, 44)],
    ['wall', 0, box(80, 40, 6, 160, 80, 12)],
    // Turned a quarter about the footprint's centre (80, 6): long side now along the plan's y.
    ['wall', 90, box(80, 40, 6, 160, 80, 12, -Math.PI / 2)],
    ['墙体', 450, box(80, 40, 6, 160, 80, 12, -Math.PI / 2)],
    ['wall', -270, box(80, 40, 6, 160, 80, 12, -Math.PI / 2)],
    ['door', 180, box(32, 35, 7, 64, 70, 6, -Math.PI)],
    ['something else', 0, box(22, 10, 22, 44, 20, 44)],
  ])('shapes decoration %s turned %i', (type, rotation, first) => {
    const laid = decorLayout({ id: 1, type, x: 0, y: 0, rotation })
    expect(round(laid.parts[0].box)).toEqual(round(first))
  })

  it.each([
    // A part off the centre moves round it: the forklift's mast sits at the
    // footprint's left end (x 8..14 of 64) and turns to its top end at 90.
    [0, { x: 11, z: 18 }],
    [90, { x: 32, z: -3 }],
    [180, { x: 53, z: 18 }],
    [270, { x: 32, z: 39 }],
  ])('turns a decoration clockwise on the plan: 叉车 at %i', (rotation, mast) => {
    const laid = decorLayout({ id: 1, type: '叉车', x: 0, y: 0, rotation })
    expect(laid.parts[1].box.x).toBeCloseTo(mast.x)
    expect(laid.parts[1].box.z).toBeCloseTo(mast.z)
  })

  it.each([
    ['pallet', { w: 44, h: 44 }],
    ['办公区', { w: 120, h: 80 }],
    ['charger', { w: 44, h: 36 }],
    ['unknown', { w: 44, h: 44 }],
  ])('gives the plan footprint of %s', (type, size) => {
    expect(decorFootprint(type)).toEqual(size)
  })

  it.each([
    ['nothing', [], { min: { x: 0, y: 0, z: 0 }, max: { x: 400, y: 0, z: 300 } }],
    [
      'two boxes',
      [box(10, 5, 10, 20, 10, 20), box(100, 50, 60, 10, 100, 10)],
      { min: { x: 0, y: 0, z: 0 }, max: { x: 105, y: 100, z: 65 } },
    ],
    [
      'a box turned a quarter',
      [box(0, 5, 0, 100, 10, 20, -Math.PI / 2)],
      { min: { x: -10, y: 0, z: -50 }, max: { x: 10, y: 10, z: 50 } },
    ],
  ])('bounds %s', (_name, boxes, bounds) => {
    const got = boundsOf(boxes)
    for (const k of ['min', 'max'] as const) {
      expect(got[k].x).toBeCloseTo(bounds[k].x)
      expect(got[k].y).toBeCloseTo(bounds[k].y)
      expect(got[k].z).toBeCloseTo(bounds[k].z)
    }
  })

  it('counts the cells of every shelf of a scene and spans all its solids', () => {
    const laid = sceneLayout({
      blocks: [{ id: 1, label: 'A区', kind: 'zone', x: 20, y: 20, w: 400, h: 300 }],
      shelves: [shelf([2, 3]), { ...shelf([1]), id: 2, x: 600 }],
      decors: [{ id: 5, type: 'wall', x: 0, y: 400, rotation: 0 }],
      marked: [],
      current: 0,
    })
    expect(laid.cellCount).toBe(6)
    expect(laid.bounds.min).toEqual({ x: 0, y: 0, z: 20 })
    expect(laid.bounds.max.x).toBe(600 + 208 - RACK.inset)
    expect(laid.bounds.max.y).toBe(RACK.floor + 2 * RACK.levelHeight)
    expect(laid.bounds.max.z).toBe(412)
  })

  it.each([
    [{ marked: [], current: 0 }, 7, 'none'],
    [{ marked: [7, 8], current: 0 }, 7, 'marked'],
    [{ marked: [7, 8], current: 7 }, 7, 'current'],
    [{ marked: [7, 8], current: 8 }, 7, 'marked'],
    [{ marked: [], current: 7 }, 7, 'current'],
  ])('marks cell 7 for search %j as %s', (search, id, mark) => {
    expect(cellMark(search, id)).toBe(mark)
  })

  it.each([
    // aspect, the side that decides the distance
    ['wide view', 2, 'height'],
    ['tall view', 0.5, 'width'],
    ['square view', 1, 'width'],
  ])('places the camera to see the whole scene: %s', (_name, aspect, tight) => {
    const bounds = { min: { x: 0, y: 0, z: 0 }, max: { x: 800, y: 100, z: 600 } }
    const { position, target } = cameraFor(bounds, 45, aspect)
    expect(target).toEqual({ x: 400, y: 0, z: 300 })
    const distance = Math.hypot(position.x - target.x, position.y - target.y, position.z - target.z)
    const halfTall = Math.tan((22.5 * Math.PI) / 180)
    // What the view spans at the target, across and up.
    const across = 2 * distance * halfTall * aspect
    const up = 2 * distance * halfTall
    const seenTall = 600 * 0.6 + 100 * 0.8
    expect(across).toBeGreaterThanOrEqual(800)
    expect(up).toBeGreaterThanOrEqual(seenTall)
    // The deciding side fills the view but for a small margin.
    expect(tight === 'width' ? across / 800 : up / seenTall).toBeCloseTo(1.4)
    // From above and in front.
    expect(position.y).toBeGreaterThan(target.y)
    expect(position.z).toBeGreaterThan(target.z)
  })
})
