// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { parseShortcuts, toggleShortcut } from './shortcuts'

describe('dashboard shortcuts', () => {
  it.each([null, '', '{"a":1}', 'not json', '"stock"'])('%j falls back to the five defaults', (stored) => {
    expect(parseShortcuts(stored)).toEqual(['purchase', 'sales', 'stock', 'partner', 'pos'])
  })

  it('keeps a stored list and toggles keys', () => {
    expect(parseShortcuts('["report","stock"]')).toEqual(['report', 'stock'])
    expect(toggleShortcut(['report'], 'stock')).toEqual(['report', 'stock'])
    expect(toggleShortcut(['report', 'stock'], 'report')).toEqual(['stock'])
  })
})
