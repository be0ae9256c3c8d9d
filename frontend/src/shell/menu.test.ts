import { describe, expect, it } from 'vitest'
import { Boxes, Briefcase, HandCoins, Package } from 'lucide-vue-next'
import { emptyMemberContext, grants, type MemberContext } from '../stores/member'
import { STATIC_MENU, mergeMenu, railEntries, type ModuleMenuItem } from './menu'

const ALL_STATIC = STATIC_MENU.map((item) => item.key)

function member(perms: string[], extra: Partial<MemberContext> = {}) {
  const ctx: MemberContext = { ...emptyMemberContext(), loggedIn: true, memberId: 9, perms, ...extra }
  return (codes: readonly string[]) => grants(ctx, codes)
}
const nobody = (codes: readonly string[]) => grants(emptyMemberContext(), codes)

const mod = (key: string, group: string, icon = 'Boxes'): ModuleMenuItem => ({ key, label: key, icon, group, sort: 0 })

// The menus a general book hands out: batch, commission and warehousing add-ons.
const GENERAL_MODULES: ModuleMenuItem[] = [
  mod('batch_stock', '批次效期'),
  mod('batch_alert', '批次效期', 'TriangleAlert'),
  mod('batch_setting', '批次效期', 'CalendarClock'),
  mod('comm_rule', '员工提成', 'HandCoins'),
  mod('comm_record', '员工提成', 'ClipboardCheck'),
  mod('comm_settle', '员工提成', 'Calculator'),
  mod('wh_tree', '仓储管理', 'Network'),
  mod('wh_location_stock', '仓储管理'),
  mod('wh_pick', '出入移库', 'ListChecks'),
]

const keys = (moduleMenus: ModuleMenuItem[], hasAny: (codes: readonly string[]) => boolean) =>
  mergeMenu(moduleMenus, hasAny).map((item) => item.key)

describe('who sees which menu entry', () => {
  it.each([
    {
      who: 'member with only report.view',
      hasAny: member(['report.view']),
      want: ['dashboard', 'account', 'fundflow', 'report'],
    },
    {
      who: 'member with stock.view',
      hasAny: member(['stock.view']),
      want: ['dashboard', 'stock', 'stocklog', 'warehouse'],
    },
    { who: 'member holding "*"', hasAny: member(['*']), want: ALL_STATIC },
    { who: 'owner without codes', hasAny: member([], { isOwner: true }), want: ALL_STATIC },
    { who: 'nobody signed in', hasAny: nobody, want: ALL_STATIC },
  ])('$who', ({ hasAny, want }) => {
    expect(keys([], hasAny)).toEqual(want)
  })

  it('filters module entries by their codes and keeps entries without codes', () => {
    expect(
      keys(GENERAL_MODULES, member(['batch.view', 'commission.record'])).filter((k) => !['dashboard'].includes(k)),
    ).toEqual(['batch_stock', 'batch_alert', 'comm_record', 'wh_pick'])
  })
})

describe('merging module entries', () => {
  it('leaves out the warehouse-page keys and puts other groups, in module order, before 统计', () => {
    expect(keys(GENERAL_MODULES, nobody)).toEqual([
      'dashboard',
      'partner',
      'pos',
      'purchase',
      'sales',
      'stock',
      'adjust',
      'transfer',
      'batch_stock',
      'batch_alert',
      'batch_setting',
      'comm_rule',
      'comm_record',
      'comm_settle',
      'wh_pick',
      'stocklog',
      'account',
      'fundflow',
      'report',
      'product',
      'warehouse',
      'paymethod',
      'vip',
    ])
  })

  it('reads "统计分析" as 统计, ahead of 库存流水, so it joins the 统计 rail entry', () => {
    const menu = mergeMenu([mod('dispense', '验光配镜'), mod('eyewear_report', '统计分析', 'PieChart')], nobody)
    const at = menu.findIndex((item) => item.key === 'eyewear_report')
    expect(menu[at]!.group).toBe('统计')
    expect(menu[at + 1]!.key).toBe('stocklog')
    const stats = railEntries(menu).find((entry) => entry.group === '统计')!
    expect(stats.items.map((item) => item.key)).toEqual(['eyewear_report', 'stocklog', 'account', 'fundflow', 'report'])
  })

  it('keeps one 统计 rail entry when other modules follow the one with a "统计分析" entry', () => {
    const menu = mergeMenu(
      [mod('gsp_trace', 'GSP质量管理'), mod('eyewear_report', '统计分析', 'PieChart'), ...GENERAL_MODULES],
      nobody,
    )
    const rail = railEntries(menu).map((entry) => entry.label)
    expect(rail.filter((label) => label === '统计')).toHaveLength(1)
    expect(rail.slice(rail.indexOf('GSP质量管理'))).toEqual([
      'GSP质量管理',
      '批次效期',
      '员工提成',
      '出入移库',
      '统计',
      '档案',
    ])
    const stats = railEntries(menu).find((entry) => entry.group === '统计')!
    expect(stats.items.map((item) => item.key)).toEqual(['eyewear_report', 'stocklog', 'account', 'fundflow', 'report'])
    // With no core 统计 entry shown, the module's one still closes the menu.
    expect(keys([mod('r', '统计分析'), mod('x', '仓储管理')], member(['pos.use'])).slice(-2)).toEqual(['x', 'r'])
  })

  it("puts entries of a static group after that group's last shown entry, in module order", () => {
    const menu = keys([mod('review_reminder', '档案', 'Bell'), mod('peer', '业务'), mod('visit', '档案')], nobody)
    expect(menu.slice(-6)).toEqual(['product', 'warehouse', 'paymethod', 'vip', 'review_reminder', 'visit'])
    expect(menu.indexOf('peer')).toBe(menu.indexOf('transfer') + 1)
    // The last shown entry of 档案 for a member who only sees the warehouse.
    expect(keys([mod('review_reminder', '档案')], member(['stock.view']))).toEqual([
      'dashboard',
      'stock',
      'stocklog',
      'warehouse',
      'review_reminder',
    ])
  })

  it('appends at the end when no 统计 entry shows, and a static group with nothing shown counts as any other', () => {
    expect(keys([mod('x', '档案'), mod('y', '仓储管理')], member(['pos.use']))).toEqual(['dashboard', 'pos', 'x', 'y'])
  })

  it('maps icon names, falling back to Package', () => {
    const menu = mergeMenu(
      [mod('a', 'G', 'HandCoins'), mod('b', 'G', 'NoSuchIcon'), mod('c', 'G', 'constructor')],
      nobody,
    )
    expect(menu.filter((item) => item.group === 'G').map((item) => item.icon)).toEqual([HandCoins, Package, Package])
  })
})

describe('rail entries', () => {
  it('groups consecutive items, keeps "" items alone and picks group icons', () => {
    const entries = railEntries(mergeMenu([mod('m1', '自定义组', 'HandCoins'), mod('m2', '自定义组')], nobody))
    expect(entries.map((entry) => [entry.label, entry.items.length])).toEqual([
      ['工作台', 1],
      ['友商', 1],
      ['业务', 6],
      ['自定义组', 2],
      ['统计', 4],
      ['档案', 4],
    ])
    expect(entries[2]!.icon).toBe(Briefcase)
    expect(entries[3]!.icon).toBe(HandCoins)
    expect(new Set(entries.map((entry) => entry.id)).size).toBe(entries.length)
  })

  it('gives the 统计 group its own icon even when a module entry comes first', () => {
    const stats = railEntries(mergeMenu([mod('r', '统计分析', 'Boxes')], nobody)).find(
      (entry) => entry.group === '统计',
    )!
    expect(stats.icon).not.toBe(Boxes)
  })
})
