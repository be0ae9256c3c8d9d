// @vitest-environment node
import { describe, expect, it } from 'vitest'
import {
  applyTabCommand,
  closeTab,
  initialTabs,
  openTab,
  tabCommandsEnabled,
  type TabCommand,
  type TabState,
} from './tabs'

function withTabs(keys: string[], active: string): TabState {
  let state = initialTabs()
  for (const key of keys) state = openTab(state, key, key.toUpperCase())
  return { ...state, active }
}
const keysOf = (state: TabState) => state.tabs.map((tab) => tab.key)

describe('opening', () => {
  it('appends a new key with its label and activates an open one without duplicating it', () => {
    let state = openTab(initialTabs(), 'sales', '销售出库')
    expect(state).toEqual({
      tabs: [
        { key: 'dashboard', label: '工作台' },
        { key: 'sales', label: '销售出库' },
      ],
      active: 'sales',
    })
    state = openTab(openTab(state, 'stock', '库存查询'), 'sales', 'other label')
    expect(keysOf(state)).toEqual(['dashboard', 'sales', 'stock'])
    expect(state.active).toBe('sales')
    expect(state.tabs[1]!.label).toBe('销售出库')
  })
})

describe('closing', () => {
  it.each([
    {
      name: 'the only tab besides the dashboard',
      keys: ['a'],
      active: 'a',
      close: 'a',
      left: ['dashboard'],
      now: 'dashboard',
    },
    {
      name: 'the active middle tab: its right neighbour takes its place',
      keys: ['a', 'b', 'c'],
      active: 'b',
      close: 'b',
      left: ['dashboard', 'a', 'c'],
      now: 'c',
    },
    {
      name: 'the active last tab: the new last tab',
      keys: ['a', 'b', 'c'],
      active: 'c',
      close: 'c',
      left: ['dashboard', 'a', 'b'],
      now: 'b',
    },
    {
      name: 'an inactive tab keeps the active one',
      keys: ['a', 'b', 'c'],
      active: 'c',
      close: 'a',
      left: ['dashboard', 'b', 'c'],
      now: 'c',
    },
    {
      name: 'the dashboard does not close',
      keys: ['a'],
      active: 'dashboard',
      close: 'dashboard',
      left: ['dashboard', 'a'],
      now: 'dashboard',
    },
  ])('$name', ({ keys, active, close, left, now }) => {
    const state = closeTab(withTabs(keys, active), close)
    expect(keysOf(state)).toEqual(left)
    expect(state.active).toBe(now)
  })

  it.each<{ command: TabCommand; on: string; active: string; left: string[]; now: string }>([
    { command: 'others', on: 'b', active: 'd', left: ['dashboard', 'b'], now: 'b' },
    { command: 'others', on: 'b', active: 'dashboard', left: ['dashboard', 'b'], now: 'dashboard' },
    { command: 'left', on: 'c', active: 'a', left: ['dashboard', 'c', 'd'], now: 'c' },
    { command: 'left', on: 'c', active: 'd', left: ['dashboard', 'c', 'd'], now: 'd' },
    { command: 'right', on: 'b', active: 'd', left: ['dashboard', 'a', 'b'], now: 'b' },
    { command: 'right', on: 'b', active: 'a', left: ['dashboard', 'a', 'b'], now: 'a' },
    { command: 'all', on: 'c', active: 'c', left: ['dashboard'], now: 'dashboard' },
    { command: 'others', on: 'dashboard', active: 'b', left: ['dashboard'], now: 'dashboard' },
  ])('$command on $on with $active active', ({ command, on, active, left, now }) => {
    const state = applyTabCommand(withTabs(['a', 'b', 'c', 'd'], active), command, on)
    expect(keysOf(state)).toEqual(left)
    expect(state.active).toBe(now)
  })
})

describe('context menu entries', () => {
  it.each([
    { keys: [], on: 'dashboard', want: { close: false, others: false, left: false, right: false, all: false } },
    { keys: ['a'], on: 'dashboard', want: { close: false, others: true, left: false, right: true, all: true } },
    { keys: ['a'], on: 'a', want: { close: true, others: false, left: false, right: false, all: true } },
    { keys: ['a', 'b', 'c'], on: 'a', want: { close: true, others: true, left: false, right: true, all: true } },
    { keys: ['a', 'b', 'c'], on: 'b', want: { close: true, others: true, left: true, right: true, all: true } },
    { keys: ['a', 'b', 'c'], on: 'c', want: { close: true, others: true, left: true, right: false, all: true } },
  ])('tab $on of $keys', ({ keys, on, want }) => {
    expect(tabCommandsEnabled(withTabs(keys, on), on)).toEqual(want)
  })
})
