import { describe, expect, it } from 'vitest'
import type { Location } from '../../api/warehousing'
import {
  bindingBadge,
  blankLocation,
  boxCode,
  boxPrefixFor,
  boxPreview,
  capacityText,
  childTypeOf,
  locationProblem,
  nodeTypeLabel,
  shownCode,
  skuChoices,
  skuOptionLabel,
  tempZoneText,
  treeRows,
} from './locationTree'

const node = (id: number, type: string, children: Location[] = [], extra: Partial<Location> = {}): Location => ({
  ...blankLocation(1, 0, 'zone'),
  id,
  node_type: type,
  name: `N${id}`,
  children,
  ...extra,
})

const boxes = (from: number, count: number): Location[] =>
  Array.from({ length: count }, (_, i) => node(from + i, 'box'))

describe('location tree texts', () => {
  it.each([
    ['zone', 'shelf'],
    ['area', 'shelf'],
    ['shelf', 'bin'],
    ['bin', 'box'],
    ['box', 'bin'],
    ['rack', 'bin'],
  ])('proposes a child of %s as %s', (parent, child) => {
    expect(childTypeOf(parent)).toBe(child)
  })

  it.each([
    ['zone', '区域'],
    ['area', '库区'],
    ['shelf', '货架'],
    ['bin', '货位'],
    ['box', '盒格'],
    ['rack', 'rack'],
    ['toString', 'toString'],
  ])('labels the type %s as %s', (type, label) => {
    expect(nodeTypeLabel(type)).toBe(label)
  })

  it.each([
    ['bin', 5, 0, '已绑定 商品'],
    ['box', 5, 9, '已绑定 SKU'],
    ['box', 0, 0, ''],
    ['shelf', 5, 0, ''],
  ])('a %s bound to product %i, SKU %i shows "%s"', (type, product, sku, badge) => {
    expect(bindingBadge(node(1, type, [], { bound_product_id: product, bound_sku_id: sku }))).toBe(badge)
  })

  it.each([
    ['normal', 0, 0, ''],
    ['', 0, 0, ''],
    ['chilled', 2, 8, '冷藏 2~8℃'],
    ['frozen', -25, -18, '冷冻 -25~-18℃'],
    ['deep_frozen', -60, -40, '深冷 -60~-40℃'],
  ])('zone %s with %d..%d shows "%s"', (zone, min, max, text) => {
    expect(tempZoneText(node(1, 'zone', [], { temp_zone: zone, temp_min: min, temp_max: max }))).toBe(text)
  })

  it.each([
    [0, 'pallet', ''],
    [12, 'pallet', '容量 12 托盘'],
    [3.5, 'm3', '容量 3.5 立方(m³)'],
    [40, 'm2', '容量 40 平米(m²)'],
    [100, 'qty', '容量 100 件'],
  ])('capacity %d %s shows "%s"', (capacity, unit, text) => {
    expect(capacityText(node(1, 'shelf', [], { capacity, capacity_unit: unit }))).toBe(text)
  })

  it.each([
    ['A-01', 'A-01', ''],
    ['', '一号架', ''],
    ['A-01', '一号架', 'A-01'],
  ])('code %s beside name %s shows "%s"', (code, name, shown) => {
    expect(shownCode(node(1, 'shelf', [], { code, name }))).toBe(shown)
  })

  it('starts a new node enabled, normal, on pallets and with zeros', () => {
    const blank = blankLocation(7, 3, 'bin')
    expect(blank).toMatchObject({
      id: 0,
      warehouse_id: 7,
      parent_id: 3,
      node_type: 'bin',
      status: 1,
      temp_zone: 'normal',
      capacity_unit: 'pallet',
      temp_min: 0,
      temp_max: 0,
      capacity: 0,
      sort_order: 0,
    })
  })

  it.each([
    ['', '请输入名称'],
    ['   ', '请输入名称'],
    ['A区', ''],
  ])('a name "%s" gives "%s"', (name, problem) => {
    expect(locationProblem({ name })).toBe(problem)
  })
})

describe('tree rows', () => {
  const tree = [node(1, 'zone', [node(2, 'shelf', [node(3, 'bin', boxes(10, 3)), node(4, 'bin')])]), node(5, 'zone')]
  const shown = (folds: Map<number, boolean>) =>
    treeRows(tree, folds).map((r) => [r.node.id, r.depth, r.folded] as const)

  it('draws in tree order with depths; a node holding boxes starts folded', () => {
    expect(shown(new Map())).toEqual([
      [1, 0, false],
      [2, 1, false],
      [3, 2, true],
      [4, 2, false],
      [5, 0, false],
    ])
  })

  it('follows what the user folded and unfolded', () => {
    expect(
      shown(
        new Map([
          [3, false],
          [2, true],
        ]),
      ),
    ).toEqual([
      [1, 0, false],
      [2, 1, true],
      [5, 0, false],
    ])
    expect(shown(new Map([[3, false]])).map((r) => r[0])).toEqual([1, 2, 3, 10, 11, 12, 4, 5])
  })

  it('never calls a node without children folded', () => {
    expect(treeRows([node(9, 'bin')], new Map([[9, true]]))[0]).toMatchObject({ hasChildren: false, folded: false })
  })
})

describe('box generation preview', () => {
  it.each([
    [{ code: 'A-01', name: '一层' }, 'A-01-'],
    [{ code: '', name: '一层' }, '一层-'],
  ])('proposes the prefix of %o as %s', (n, prefix) => {
    expect(boxPrefixFor(n)).toBe(prefix)
  })

  it.each([
    ['A-', 7, 3, 'A-007'],
    ['A-', 1234, 3, 'A-1234'],
    ['', 5, 1, '5'],
  ])('codes %s + %i at width %i as %s', (prefix, no, digits, code) => {
    expect(boxCode(prefix, no, digits)).toBe(code)
  })

  it.each([
    ['B1-', 1, 50, '将生成 50 个盒格:B1-001 … B1-050'],
    ['B1-', 8, 8, '将生成 1 个盒格:B1-008'],
    ['X', 998, 1001, '将生成 4 个盒格:X998 … X1001'],
    ['B1-', 5, 4, ''],
    ['B1-', 0, 4, ''],
    ['B1-', 1.5, 4, ''],
  ])('prefix %s from %d to %d previews "%s"', (prefix, start, end, text) => {
    expect(boxPreview(prefix, start, end)).toBe(text)
  })
})

describe('SKU choices', () => {
  const sku = (id: number, a: string, b: string, c: string) => ({
    id,
    product_id: 1,
    attr1_name: 'SPH',
    attr1_value: a,
    attr2_name: 'CYL',
    attr2_value: b,
    attr3_name: '',
    attr3_value: c,
    purchase_price: 0,
    sale_price: 0,
    barcode: '',
    batch_no: '',
    expiry_date: '',
    status: 1,
  })

  it.each([
    [['-1.00', '-0.50', ''], '-1.00 / -0.50'],
    [['', ' ', '红'], '红'],
    [['1', '2', '3'], '1 / 2 / 3'],
  ])('labels the values %o as %s', ([a, b, c], label) => {
    expect(skuOptionLabel(sku(1, a, b, c))).toBe(label)
  })

  it('offers the whole product first, alone when the product has no SKUs', () => {
    expect(skuChoices([])).toEqual([{ value: 0, label: '整品(无 SKU)' }])
    expect(skuChoices([sku(4, '-1.00', '', ''), sku(5, '', '', '')])).toEqual([
      { value: 0, label: '整品(无 SKU)' },
      { value: 4, label: '-1.00' },
      { value: 5, label: 'SKU 5' },
    ])
  })
})
