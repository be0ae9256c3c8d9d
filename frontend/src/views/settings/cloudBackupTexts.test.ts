// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { passPhraseRefusal, sizeText } from './cloudBackupTexts'

describe('cloud backup checks', () => {
  it.each([
    ['abc1234', 'abc1234', '加密口令长度不能少于 8 位（建议同时含字母与数字）'],
    ['', '', '加密口令长度不能少于 8 位（建议同时含字母与数字）'],
    ['abcd1234', 'abcd1235', '两次输入的口令不一致'],
    ['abcd1234', 'abcd1234', ''],
    ['口令口令口令口令', '口令口令口令口令', ''],
  ])('pass phrase %j repeated as %j: %j', (pass, again, refusal) => {
    expect(passPhraseRefusal(pass, again)).toBe(refusal)
  })
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1536, '1.5 KB'],
    [5 * 1024 * 1024, '5.0 MB'],
    [Number.NaN, '0 B'],
  ])('%j bytes read %j', (bytes, text) => {
    expect(sizeText(bytes)).toBe(text)
  })
})
