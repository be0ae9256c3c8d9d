// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { udiCountText, udiOutcome, udiRows } from './udiRows'

const row = {
  udi: '06901234567890',
  reg_cert: '国械注进20173220001',
  product_name: '日抛隐形眼镜',
  manufacturer: '明视光学',
  spec: '30片装',
  status: '有效',
}

describe('device-code lookup rows', () => {
  it.each([
    ['a list', [row], [row]],
    ['its JSON text', JSON.stringify([row]), [row]],
    ['an empty list', [], []],
    ['nothing', undefined, []],
    ['a broken text', '[{"udi":', []],
    ['an object', { udi: 'x' }, []],
    ['a list with a stray value', [row, 3, null], [row]],
    [
      'a row with missing keys',
      [{ udi: 7 }],
      [{ udi: '7', reg_cert: '', product_name: '', manufacturer: '', spec: '', status: '' }],
    ],
  ])('takes the rows of %s', (_what, data, rows) => {
    expect(udiRows(data)).toEqual(rows)
  })

  it.each([
    [
      { success: true, message: '', data: [row], total: 0, source: 'cloud' },
      { rows: [row], error: '' },
    ],
    [
      { success: true, message: '', total: 0, source: 'cloud' },
      { rows: [], error: '' },
    ],
    [
      { success: false, message: '请先登录云端账号', total: 0, source: '' },
      { rows: [], error: '请先登录云端账号' },
    ],
    [
      { success: false, message: '', total: 0, source: '' },
      { rows: [], error: '查询失败' },
    ],
  ])('answer %# shows %j', (answer, outcome) => {
    expect(udiOutcome(answer)).toEqual(outcome)
  })

  it('counts the rows', () => {
    expect(udiCountText(2)).toBe('共找到 2 条记录')
  })
})
