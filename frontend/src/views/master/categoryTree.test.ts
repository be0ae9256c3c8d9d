// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { categoryPath, categoryTree, categoryWithDescendants } from './categoryTree'

const cats = [
  { id: 1, name: '饮料', parent_id: 0, sort_order: 2 },
  { id: 2, name: '茶', parent_id: 1, sort_order: 0 },
  { id: 3, name: '绿茶', parent_id: 2, sort_order: 0 },
  { id: 4, name: '零食', parent_id: 0, sort_order: 1 },
  { id: 5, name: '孤儿', parent_id: 99, sort_order: 0 },
  { id: 6, name: '环A', parent_id: 7, sort_order: 0 },
  { id: 7, name: '环B', parent_id: 6, sort_order: 0 },
]

describe('category tree', () => {
  it('orders children under parents and lists unreachable chains at depth 0', () => {
    expect(categoryTree(cats).map((r) => r.label)).toEqual([
      '零食',
      '饮料',
      '\u3000└ 茶',
      '\u3000\u3000└ 绿茶',
      '孤儿',
      '环A',
      '\u3000└ 环B',
    ])
  })
  it('includes every descendant and survives cycles', () => {
    expect([...categoryWithDescendants(cats, 1)].sort()).toEqual([1, 2, 3])
    expect([...categoryWithDescendants(cats, 6)].sort()).toEqual([6, 7])
  })
  it('joins the full path', () => {
    expect(categoryPath(cats, 3)).toBe('饮料/茶/绿茶')
    expect(categoryPath(cats, 6)).toBe('环B/环A')
  })
})
