import { describe, expect, it } from 'vitest'
import type { Location } from '../../api/warehousing'
import { blankLocation } from './locationTree'
import { findLocation, locationOptionLabel, locationOptions } from './locationOptions'

const node = (id: number, type: string, code: string, children: Location[] = [], status = 1): Location => ({
  ...blankLocation(1, 0, 'zone'),
  id,
  node_type: type,
  name: `N${id}`,
  code,
  status,
  children,
})

const tree = [
  node(1, 'zone', 'A', [node(2, 'shelf', 'A-01', [node(3, 'bin', 'A-01-1', [node(4, 'box', 'N4')], 0)])]),
  node(5, 'zone', ''),
]

describe('location options', () => {
  it.each([
    [{ name: 'A区', code: 'A', node_type: 'zone' }, 0, 'A区 [A] (区域)'],
    [{ name: '一层', code: '', node_type: 'bin' }, 2, '\u3000\u3000一层 (货位)'],
    [{ name: 'B-001', code: 'B-001', node_type: 'box' }, 1, '\u3000B-001 (盒格)'],
  ])('labels %o at depth %i as %s', (n, depth, label) => {
    expect(locationOptionLabel(n, depth)).toBe(label)
  })

  it.each([
    [{}, [1, 2, 3, 4, 5], [0, 1, 2, 3, 0]],
    [{ kinds: ['bin', 'box'] }, [3, 4], [2, 3]],
    [{ kinds: ['bin', 'box'], enabledOnly: true }, [4], [3]],
    [{ kinds: [] }, [1, 2, 3, 4, 5], [0, 1, 2, 3, 0]],
  ])('with %o offers %o at depths %o', (filter, ids, depths) => {
    const options = locationOptions(tree, filter)
    expect(options.map((o) => o.id)).toEqual(ids)
    expect(options.map((o) => o.depth)).toEqual(depths)
  })

  it('gives each option its name, shown code and kind word', () => {
    const [shelf] = locationOptions(tree, { kinds: ['shelf'] })
    expect(shelf).toMatchObject({ name: 'N2', code: 'A-01', kind: 'shelf', kindWord: '货架' })
    expect(locationOptions(tree, { kinds: ['box'] })[0].code).toBe('')
  })

  it('finds nodes at any depth', () => {
    expect(findLocation(tree, 4)?.node_type).toBe('box')
    expect(findLocation(tree, 99)).toBeUndefined()
  })
})
