// @vitest-environment node
import { describe, expect, it, vi } from 'vitest'
import { Check } from 'lucide-vue-next'
import type { PartnerType, PartnerWithTypes } from '../../api/masterData'
import { isSeparator, type MenuEntry, type MenuItem } from '../../components/common/contextMenu'
import { partnerListMenu, partnerMenu, toggledTypeIds } from './partnerMenu'

const type = (id: number, name: string, sort_order: number) =>
  ({ id, name, sort_order, code: '', built_in: 0, created_at: '' }) as PartnerType
const types = [type(2, '供应商', 2), type(1, '客户', 1), type(3, '分销商', 3)]
const partner = (type_ids: number[], phone = '13800000000') =>
  ({ id: 9, name: '远山商贸', status: 1, phone, type_ids }) as unknown as PartnerWithTypes

const items = (entries: MenuEntry[]) => entries.filter((e): e is MenuItem => !isSeparator(e))
const entry = (entries: MenuEntry[], label: string) => items(entries).find((e) => e.label === label)!

function setup(p: PartnerWithTypes) {
  const actions = {
    edit: vi.fn(),
    setTypes: vi.fn(),
    quickAddType: vi.fn(),
    manageTypes: vi.fn(),
    fund: vi.fn(),
    copyPhone: vi.fn(),
    toggleStatus: vi.fn(),
    remove: vi.fn(),
  }
  return { actions, menu: partnerMenu(p, types, actions) }
}

describe('toggledTypeIds', () => {
  it.each([
    [[1, 2], 2, [1]],
    [[1], 3, [1, 3]],
    [null, 1, [1]],
    [[1], 1, []],
  ])('%o toggling %i gives %o', (current, id, expected) => {
    expect(toggledTypeIds(current, id)).toEqual(expected)
  })
})

describe('partnerMenu', () => {
  it('lists the partner actions in order', () => {
    expect(items(setup(partner([1])).menu).map((e) => e.label)).toEqual([
      '编辑',
      '转移到分类',
      '设置类型（可多选）',
      '新增分类...',
      '类型管理...',
      '收款（其他收支）...',
      '付款（其他收支）...',
      '复制电话',
      '停用',
      '删除',
    ])
  })

  it('moves to exactly one type, the only current type disabled', () => {
    const { actions, menu } = setup(partner([1]))
    const move = entry(menu, '转移到分类').children!
    expect(items(move).map((e) => [e.label, !!e.disabled])).toEqual([
      ['客户', true],
      ['供应商', false],
      ['分销商', false],
    ])
    entry(move, '供应商').action!()
    expect(actions.setTypes).toHaveBeenCalledWith(expect.objectContaining({ id: 9 }), [2])
  })

  it('leaves every type enabled for a partner with two types', () => {
    const move = entry(setup(partner([1, 2])).menu, '转移到分类').children!
    expect(items(move).every((e) => !e.disabled)).toBe(true)
  })

  it('adds or removes one type, checking the current ones', () => {
    const { actions, menu } = setup(partner([1, 2]))
    const toggle = entry(menu, '设置类型（可多选）').children!
    expect(items(toggle).map((e) => [e.label, e.icon === Check])).toEqual([
      ['客户', true],
      ['供应商', true],
      ['分销商', false],
    ])
    entry(toggle, '客户').action!()
    expect(actions.setTypes).toHaveBeenLastCalledWith(expect.anything(), [2])
    entry(toggle, '分销商').action!()
    expect(actions.setTypes).toHaveBeenLastCalledWith(expect.anything(), [1, 2, 3])
  })

  it('disables copying without a phone and opens the fund dialog by direction', () => {
    expect(entry(setup(partner([], '')).menu, '复制电话').disabled).toBe(true)
    const { actions, menu } = setup(partner([]))
    expect(entry(menu, '复制电话').disabled).toBe(false)
    entry(menu, '付款（其他收支）...').action!()
    expect(actions.fund).toHaveBeenCalledWith(expect.objectContaining({ id: 9 }), 'out')
  })
})

describe('partnerMenu statement entry', () => {
  it("shares the partner's statement after copying the phone, only when the page offers it", () => {
    const shareStatement = vi.fn()
    const { actions } = setup(partner([1]))
    const menu = partnerMenu(partner([1]), types, { ...actions, shareStatement })
    const labels = items(menu).map((e) => e.label)
    expect(labels.slice(labels.indexOf('复制电话'), labels.indexOf('复制电话') + 2)).toEqual([
      '复制电话',
      '分享对账单...',
    ])
    entry(menu, '分享对账单...').action!()
    expect(shareStatement).toHaveBeenCalledWith(expect.objectContaining({ name: '远山商贸' }))
    expect(entry(setup(partner([1])).menu, '分享对账单...')).toBeUndefined()
  })
})

describe('partnerListMenu', () => {
  it('offers refresh, new partner, the type dialogs, import and export', () => {
    const noop = () => {}
    const menu = partnerListMenu({
      refresh: noop,
      create: noop,
      quickAddType: noop,
      manageTypes: noop,
      importCsv: noop,
      exportCsv: noop,
    })
    expect(items(menu).map((e) => e.label)).toEqual([
      '刷新',
      '新增友商',
      '新增分类...',
      '类型管理...',
      '导入...',
      '导出',
    ])
  })
})
