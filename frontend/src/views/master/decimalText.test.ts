// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { decimalText, decimalValue } from './decimalText'

describe('decimalText', () => {
  it.each([
    ['12.5', '12.5'],
    ['-3', '-3'],
    ['1.2.3', '1.23'],
    ['--5', '-5'],
    ['5-', '5'],
    ['１2a,b3', '23'],
    ['¥ 9.90', '9.90'],
    ['1e5', '15'],
    ['', ''],
    [7, '7'],
    [null, ''],
  ] as const)('%s keeps %s', (typed, kept) => {
    expect(decimalText(typed)).toBe(kept)
  })
})

describe('decimalValue', () => {
  it.each([
    ['', 0],
    ['-', 0],
    ['.', 0],
    ['-.', 0],
    ['1.', 1],
    ['-2.50', -2.5],
    ['.5', 0.5],
    [12, 12],
    [undefined, 0],
  ] as const)('%s reads as %s', (typed, value) => {
    expect(decimalValue(typed)).toBe(value)
  })
})
