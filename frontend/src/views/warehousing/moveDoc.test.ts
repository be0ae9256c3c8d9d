import { describe, expect, it } from 'vitest'
import type { Move } from '../../api/warehousing'
import {
  NO_VALID_LINE,
  blankLine,
  cellsOf,
  deleteDraftQuestion,
  moveFormOf,
  moveStatusWord,
  moveToSave,
  moveTypeWord,
  movesOfTypes,
  newMoveForm,
  type MoveForm,
  type MoveLine,
} from './moveDoc'

const line = (fields: Partial<MoveLine>): MoveLine => ({ ...blankLine(), ...fields })

const form = (type: string, lines: MoveLine[]): MoveForm => ({ ...newMoveForm(type, '2026-03-04'), lines })

const move = (id: number, type: string, status = 0): Move => ({
  id,
  order_no: `N${id}`,
  warehouse_id: 1,
  move_type: type,
  move_date: '2026-03-04',
  operator: '',
  status,
  remark: '',
  created_at: '',
})

describe('move words', () => {
  it.each([
    ['putaway', '上架'],
    ['pick', '下架'],
    ['relocate', '移位'],
    ['cycle', 'cycle'],
  ])('type %s reads %s', (type, word) => {
    expect(moveTypeWord(type)).toBe(word)
  })

  it.each([
    [0, '草稿'],
    [1, '已确认'],
  ])('status %i reads %s', (status, word) => {
    expect(moveStatusWord({ status })).toBe(word)
  })

  it('asks before deleting a draft by its number', () => {
    expect(deleteDraftQuestion('PK20260304101010')).toBe('确认删除草稿「PK20260304101010」?')
  })
})

describe('a new move', () => {
  it('takes the type and date and one empty line', () => {
    const f = newMoveForm('putaway', '2026-03-04')
    expect(f).toMatchObject({ id: 0, order_no: '', move_type: 'putaway', move_date: '2026-03-04' })
    expect(f.lines).toHaveLength(1)
    expect(f.lines[0]).toMatchObject({ product_id: 0, quantity: '', from_location_id: 0, to_location_id: 0 })
  })
})

describe('saving a move', () => {
  it.each([
    ['putaway', { source: false, target: true }, 0, 7],
    ['pick', { source: true, target: false }, 5, 0],
    ['relocate', { source: true, target: true }, 5, 7],
    ['cycle', { source: true, target: true }, 5, 7],
  ])('a %s line names only the cells %o', (type, cells, from, to) => {
    expect(cellsOf(type)).toEqual(cells)
    const sent = moveToSave(
      form(type, [line({ product_id: 3, quantity: '2', from_location_id: 5, to_location_id: 7 })]),
      9,
    )
    expect(typeof sent).toBe('object')
    const [item] = (sent as Move).items ?? []
    expect([item.from_location_id, item.to_location_id]).toEqual([from, to])
  })

  it.each([
    ['no lines', []],
    ['no product', [line({ quantity: '5' })]],
    ['no quantity', [line({ product_id: 3 })]],
    ['a zero quantity', [line({ product_id: 3, quantity: '0' })]],
    ['a negative quantity', [line({ product_id: 3, quantity: '-2' })]],
    ['a partial number', [line({ product_id: 3, quantity: '.' })]],
  ])('with %s is refused', (_, lines) => {
    expect(moveToSave(form('putaway', lines), 1)).toBe(NO_VALID_LINE)
  })

  it('sends the valid lines only, in order, for the chosen warehouse', () => {
    const f = {
      ...form('putaway', [
        line({
          product_id: 3,
          product_name: '水',
          quantity: '2.5',
          batch_no: ' B1 ',
          to_location_id: 7,
          cost_price: 4,
        }),
        line({ product_id: 4, quantity: '' }),
        line({ product_id: 5, quantity: '1', expire_date: '2027-01-31', to_location_id: 8 }),
      ]),
      id: 12,
      order_no: 'PA20260304000000',
      operator: ' 老王 ',
    }
    const sent = moveToSave(f, 9) as Move
    expect(sent).toMatchObject({
      id: 12,
      order_no: 'PA20260304000000',
      warehouse_id: 9,
      move_type: 'putaway',
      move_date: '2026-03-04',
      operator: '老王',
      status: 0,
    })
    expect(sent.items?.map((i) => [i.product_id, i.quantity, i.batch_no, i.expire_date, i.cost_price])).toEqual([
      [3, 2.5, 'B1', '', 4],
      [5, 1, '', '2027-01-31', 0],
    ])
    expect(sent.items?.every((i) => i.move_id === 12 && i.id === 0)).toBe(true)
  })

  it('treats a cleared date as none', () => {
    const f = form('putaway', [line({ product_id: 3, quantity: '1', expire_date: null as unknown as string })])
    expect((moveToSave(f, 1) as Move).items?.[0].expire_date).toBe('')
  })
})

describe('a stored move', () => {
  it('is edited with its lines, quantities as text', () => {
    const f = moveFormOf({
      ...move(4, 'pick'),
      operator: '小李',
      items: [
        {
          id: 1,
          move_id: 4,
          product_id: 3,
          sku_id: 2,
          product_name: '水',
          batch_no: 'B1',
          prod_date: '2026-01-01',
          expire_date: '2027-01-01',
          from_location_id: 5,
          to_location_id: 0,
          quantity: 12,
          cost_price: 4,
          remark: 'r',
        },
      ],
    })
    expect(f).toMatchObject({ id: 4, order_no: 'N4', move_type: 'pick', operator: '小李' })
    expect(f.lines[0]).toMatchObject({
      product_id: 3,
      sku_id: 2,
      quantity: '12',
      from_location_id: 5,
      prod_date: '2026-01-01',
    })
    // Saved again, the line keeps what the grid does not show.
    const [item] = (moveToSave(f, 1) as Move).items ?? []
    expect(item).toMatchObject({ sku_id: 2, prod_date: '2026-01-01', cost_price: 4, remark: 'r', quantity: 12 })
  })

  it('without lines opens with none', () => {
    expect(moveFormOf(move(4, 'pick')).lines).toEqual([])
  })
})

it('a page keeps the moves of its types in their order', () => {
  const all = [move(5, 'relocate'), move(4, 'pick', 1), move(3, 'putaway'), move(2, 'cycle')]
  expect(movesOfTypes(all, ['putaway', 'pick']).map((m) => m.id)).toEqual([4, 3])
  expect(movesOfTypes(all, ['relocate']).map((m) => m.id)).toEqual([5])
})
