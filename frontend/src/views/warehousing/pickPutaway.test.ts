import { describe, expect, it } from 'vitest'
import type { Pick as PickList, PickItem, Putaway, PutawayItem } from '../../api/warehousing'
import { csvText } from '../../components/orders/csvDownload'
import {
  CSV_LINE_END,
  PICK_STATUS_WORDS,
  labelBarcode,
  matchScan,
  pendingHint,
  pickCsv,
  pickEntry,
  pickListCsv,
  pickedQuantity,
  productText,
  putawayCsv,
  putawayEntry,
  putawayLineProblem,
  putawayListCsv,
  scanMissText,
  skuText,
  statusFilterOptions,
  wordOf,
} from './pickPutaway'

const line = (id: number, extra: Partial<PickItem> = {}): PickItem => ({
  id,
  pick_id: 1,
  product_id: 10 + id,
  sku_id: 0,
  product_name: `商品${id}`,
  sku_label: '',
  sku_barcode: '',
  location_id: 100 + id,
  location_code: `A-${id}`,
  location_path: `A区/一层/A-${id}`,
  quantity: 5,
  picked_qty: 0,
  status: 'pending',
  short_reason: '',
  picker: '',
  picked_at: '',
  sort_order: id,
  ...extra,
})

const pick = (extra: Partial<PickList> = {}): PickList => ({
  id: 1,
  pick_no: 'PL20261215010203',
  warehouse_id: 1,
  source_type: 'sale',
  source_id: 7,
  source_no: 'SO-7',
  status: 'pending',
  picker: '',
  remark: '',
  created_at: '2026-12-15 01:02:03',
  completed_at: '',
  item_count: 3,
  done_count: 1,
  ...extra,
})

const putLine = (id: number, extra: Partial<PutawayItem> = {}): PutawayItem => ({
  id,
  putaway_id: 1,
  product_id: 20 + id,
  sku_id: 0,
  product_name: `货${id}`,
  sku_label: '',
  sku_barcode: '',
  location_id: 0,
  location_code: '',
  location_path: '',
  recommended: 0,
  quantity: 4,
  put_qty: 0,
  status: 'pending',
  operator: '',
  put_at: '',
  sort_order: id,
  ...extra,
})

const task = (extra: Partial<Putaway> = {}): Putaway => ({
  id: 2,
  putaway_no: 'PA20261215010203',
  warehouse_id: 1,
  source_type: 'purchase',
  source_id: 3,
  source_no: 'PO-3',
  status: 'pending',
  operator: '',
  remark: '',
  created_at: '2026-12-15 01:02:03',
  completed_at: '',
  item_count: 2,
  done_count: 0,
  ...extra,
})

describe('scanning a pick list', () => {
  const items = [
    line(1, { status: 'picked', location_code: 'B-001' }),
    line(2, { location_code: 'B-002', sku_barcode: '690001' }),
    line(3, { location_code: 'B-001', sku_barcode: '690002' }),
    line(4, { location_code: 'B-001' }),
    line(5, { location_code: '', sku_barcode: '' }),
  ]
  it.each([
    ['B-002', 2],
    ['690001', 2],
    // a confirmed line is passed over: the first pending one with the code
    ['B-001', 3],
    ['690002', 3],
    ['  B-002\n', 2],
    ['b-002', null],
    ['B-00', null],
    ['', null],
    ['   ', null],
  ])('"%s" finds line %s', (text, id) => {
    expect(matchScan(items, text)?.id ?? null).toBe(id)
  })

  it('names the text it did not find', () => {
    expect(scanMissText(' X-9 ')).toBe('未找到匹配的待拣行(格子编码/SKU条码): X-9')
  })
})

describe('quantity boxes', () => {
  it.each([
    ['3', 3],
    [' 2.5 ', 2.5],
    ['0', 0],
    [4, 4],
    ['', null],
    ['abc', null],
    ['1,5', null],
    ['-1', null],
    ['Infinity', null],
  ])('a picked quantity "%s" reads as %s', (text, value) => {
    expect(pickedQuantity(text)).toBe(value)
  })

  it.each([
    ['4', 7, ''],
    ['0.5', 7, ''],
    ['0', 7, '实上数量须大于 0'],
    ['-2', 7, '实上数量须大于 0'],
    ['', 7, '实上数量须大于 0'],
    ['x', 0, '实上数量须大于 0'],
    ['4', 0, '请选择目标盒格'],
  ])('putting "%s" into cell %i: "%s"', (qty, cell, problem) => {
    expect(putawayLineProblem(qty, cell)).toBe(problem)
  })

  it.each([
    [0, ''],
    [1, '还有 1 行未确认'],
    [12, '还有 12 行未确认'],
  ])('%i pending lines: "%s"', (n, hint) => {
    expect(pendingHint(n)).toBe(hint)
  })
})

describe('words of lines and lists', () => {
  it.each([
    [{ product_name: '矿泉水', product_id: 3 }, '矿泉水'],
    [{ product_name: '', product_id: 3 }, '#3'],
  ])('product %o shows %s', (item, text) => {
    expect(productText(item)).toBe(text)
  })

  it.each([
    ['-1.25/-0.50', '-1.25/-0.50'],
    ['', '-'],
  ])('SKU label "%s" shows %s', (label, text) => {
    expect(skuText(label)).toBe(text)
  })

  it('offers every status first, then the words in order', () => {
    expect(statusFilterOptions(PICK_STATUS_WORDS).map((o) => o.label)).toEqual([
      '全部状态',
      '拣货中',
      '已完成',
      '已取消',
    ])
    expect(statusFilterOptions(PICK_STATUS_WORDS)[0].value).toBe('')
  })

  it('shows an unknown word as stored', () => {
    expect(wordOf(PICK_STATUS_WORDS, 'odd')).toBe('odd')
    expect(wordOf(PICK_STATUS_WORDS, 'constructor')).toBe('constructor')
  })

  it.each([
    [pick(), { no: 'PL20261215010203', statusWord: '拣货中', source: '销售单 SO-7', progress: '1/3 行' }],
    [pick({ source_type: 'processing', status: 'done', picker: '小李' }), { source: '加工单 SO-7', person: '小李' }],
    [pick({ source_type: 'manual', source_no: '', status: 'cancelled' }), { statusWord: '已取消', source: '手工' }],
  ])('a pick list %# is listed as %o', (p, entry) => {
    expect(pickEntry(p)).toMatchObject(entry)
  })

  it.each([
    [task(), { no: 'PA20261215010203', statusWord: '上架中', source: '采购单 PO-3', progress: '0/2' }],
    [task({ source_type: 'manual', source_no: 'M1', status: 'done', operator: '老王' }), { source: '手工 M1' }],
  ])('a putaway task %# is listed as %o', (t, entry) => {
    expect(putawayEntry(t)).toMatchObject(entry)
  })
})

describe('CSV files', () => {
  const text = (file: { header: string[]; rows: unknown[][] }) => csvText(file.header, file.rows, CSV_LINE_END)

  it('writes a pick list line by line with a byte-order mark and line feeds', () => {
    const file = pickCsv(
      pick({
        items: [
          line(1, {
            product_name: '螺丝 "M3", 不锈钢',
            sku_label: '-1.25/-0.50',
            status: 'picked',
            picked_qty: 5,
            picker: '小李',
            picked_at: '2026-12-15 01:05:00',
          }),
          line(2, {
            product_name: '',
            location_path: '',
            location_code: '',
            status: 'short',
            picked_qty: 1,
            short_reason: '破损\n一件',
          }),
        ],
      }),
    )
    expect(file.fileName).toBe('拣货记录_PL20261215010203.csv')
    expect(text(file)).toBe(
      '\uFEFF动线,货位路径,格子编码,商品,SKU/度数,应拣,实拣,状态,原因,拣货人,时间\n' +
        '1,A区/一层/A-1,A-1,"螺丝 ""M3"", 不锈钢",-1.25/-0.50,5,5,已拣,,小李,2026-12-15 01:05:00\n' +
        '2,,,#12,,5,1,缺/少拣,"破损\n一件",,\n',
    )
  })

  it('writes the list of pick lists', () => {
    const file = pickListCsv([pick({ status: 'done', picker: '小李', completed_at: '2026-12-15 02:00:00' })])
    expect(file.fileName).toBe('拣货单列表.csv')
    expect(text(file).slice(1).split('\n')).toEqual([
      '拣货单号,来源,来源单号,状态,进度,拣货人,创建时间,完成时间',
      'PL20261215010203,销售单,SO-7,已完成,1/3,小李,2026-12-15 01:02:03,2026-12-15 02:00:00',
      '',
    ])
  })

  it('writes a putaway task with recommended and bound targets', () => {
    const file = putawayCsv(
      task({
        items: [
          putLine(1, { location_path: 'A区/B-001', location_code: 'B-001', recommended: 1 }),
          putLine(2, { status: 'done', put_qty: 3, operator: '老王', put_at: '2026-12-15 01:10:00' }),
        ],
      }),
    )
    expect(file.fileName).toBe('上架记录_PA20261215010203.csv')
    expect(text(file).slice(1).split('\n')).toEqual([
      '顺序,货位路径,格子编码,商品,SKU/度数,应上,实上,状态,推荐,操作人,时间',
      '1,A区/B-001,B-001,货1,,4,0,待上架,推荐盒,,',
      '2,,,货2,,4,3,已上架,原绑定,老王,2026-12-15 01:10:00',
      '',
    ])
  })

  it('writes the list of putaway tasks', () => {
    const file = putawayListCsv([task(), task({ id: 3, putaway_no: 'PA2', source_type: 'manual', source_no: '' })])
    expect(file.fileName).toBe('上架任务列表.csv')
    expect(file.header).toEqual(['任务单号', '来源', '来源单号', '状态', '进度', '操作人', '创建时间', '完成时间'])
    expect(file.rows.map((r) => r.slice(0, 5))).toEqual([
      ['PA20261215010203', '采购单', 'PO-3', '上架中', '0/2'],
      ['PA2', '手工', '', '上架中', '0/2'],
    ])
  })

  it('keeps the usual line ends elsewhere', () => {
    expect(csvText(['a'], [['b']])).toBe('\uFEFFa\r\nb\r\n')
  })
})

describe('box labels', () => {
  it.each([
    [{ sku_barcode: '6901234', code: 'B-001' }, '*6901234*'],
    [{ sku_barcode: '', code: 'B-001' }, '*B-001*'],
  ])('%o prints the barcode %s', (label, text) => {
    expect(labelBarcode(label)).toBe(text)
  })
})
