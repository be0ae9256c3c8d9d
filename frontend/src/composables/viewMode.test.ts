// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { effectiveViewMode } from './viewMode'

describe('effectiveViewMode', () => {
  it.each([
    [null, 800, 'card'],
    [null, 1023, 'card'],
    [null, 1024, 'list'],
    ['', 1400, 'list'],
    ['grid', 600, 'card'],
    ['list', 600, 'list'],
    ['card', 1600, 'card'],
  ] as const)('stored %s at %i pixels shows %s', (stored, width, mode) => {
    expect(effectiveViewMode(stored, width)).toBe(mode)
  })
})
