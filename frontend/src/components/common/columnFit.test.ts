import { describe, expect, it } from 'vitest'
import { shareRoom } from './columnFit'

describe('shareRoom', () => {
  it.each([
    ['all fit: each gets what it asks', [127, 43, 43], 283, 43, [127, 43, 43]],
    ['exactly the room', [100, 100, 83], 283, 43, [100, 100, 83]],
    ['the widest gives up room first', [163, 43, 100], 283, 43, [140, 43, 100]],
    ['two wide ones are cut to one width', [163, 160, 43], 283, 43, [120, 120, 43]],
    ['every one too wide: an equal share', [200, 200, 200], 283, 43, [94, 94, 94]],
    ['never below the least width', [200, 200, 200], 60, 43, [43, 43, 43]],
    ['no columns', [], 100, 0, []],
  ])('%s', (_case, wants, room, min, widths) => {
    expect(shareRoom(wants, room, min)).toEqual(widths)
  })
})
