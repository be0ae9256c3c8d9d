// @vitest-environment node
import { describe, expect, it } from 'vitest'
import {
  ALL,
  applyLevelChoice,
  discountLabel,
  emptyLevelDraft,
  emptyMemberDraft,
  exportFileName,
  filterActive,
  freezeConfirm,
  genderLabel,
  levelChoiceOf,
  levelColor,
  levelMenuTitle,
  levelText,
  levelToSave,
  maskPhone,
  memberDraftProblem,
  migrationText,
  orderStateLabel,
  rebindNote,
  showsCards,
  statusMenuTitle,
  summaryLine,
  viewModeOf,
  wholeOr0,
} from './vipTexts'

const levels = [
  { id: 3, name: '银卡' },
  { id: 4, name: '金卡' },
]

describe('member texts', () => {
  it.each([
    ['13812345678', '138****5678'],
    ['123456', '123456'],
    ['1234567', '123****4567'],
    ['', ''],
    ['+86 138 1234 5678', '+86****5678'],
  ])('phone %s shows as %s', (phone, shown) => {
    expect(maskPhone(phone)).toBe(shown)
  })

  it.each([
    [100, '无折扣'],
    [120, '无折扣'],
    [95, '95折'],
    [90, '9折'],
    [85.5, '85.5折'],
    [80, '8折'],
    [88, '88折'],
  ])('discount %d reads %s', (discount, text) => {
    expect(discountLabel(discount)).toBe(text)
  })

  it.each([
    [0, '-'],
    [1, '男'],
    [2, '女'],
    [7, '-'],
  ])('gender %d reads %s', (gender, text) => {
    expect(genderLabel(gender)).toBe(text)
  })

  it('marks a locked level', () => {
    expect(levelText('银卡', 1)).toBe('银卡 🔒')
    expect(levelText('银卡', 0)).toBe('银卡')
  })

  it.each([
    ['card', 1280, true],
    ['card', 600, true],
    ['list', 600, false],
    [null, 900, true],
    [null, 1023, true],
    [null, 1024, false],
    ['grid', 1280, false],
    ['grid', 800, true],
  ])('view mode %s at %i pixels shows cards: %s', (stored, width, cards) => {
    expect(showsCards(viewModeOf(stored), width)).toBe(cards)
  })
})

describe('filters and summary', () => {
  const rows = [
    { total_spent: 1200.5, balance: 10, points: 30 },
    { total_spent: 99.499, balance: 0.25, points: 12 },
  ]
  it.each([
    [{ keyword: '', levelId: ALL, status: ALL }, false, '等级：全部', '状态：全部', '共 2 人'],
    [{ keyword: '张', levelId: ALL, status: ALL }, false, '等级：全部', '状态：全部', '共 2 人'],
    [{ keyword: '', levelId: 4, status: ALL }, true, '等级：金卡', '状态：全部', '（金卡）共 2 人'],
    [{ keyword: '', levelId: ALL, status: 0 }, true, '等级：全部', '状态：冻结', '（冻结）共 2 人'],
    [{ keyword: '', levelId: 3, status: 1 }, true, '等级：银卡', '状态：正常', '（银卡 · 正常）共 2 人'],
  ])('%o', (filter, active, levelTitle, statusTitle, start) => {
    expect(filterActive(filter)).toBe(active)
    expect(levelMenuTitle(filter, levels)).toBe(levelTitle)
    expect(statusMenuTitle(filter)).toBe(statusTitle)
    expect(summaryLine(rows, filter, levels)).toBe(start + '  累计消费 ¥1300.00  余额 ¥10.25  积分 42')
  })

  it('sums an empty list to zero', () => {
    expect(summaryLine([], { keyword: '', levelId: ALL, status: ALL }, levels)).toBe(
      '共 0 人  累计消费 ¥0.00  余额 ¥0.00  积分 0',
    )
  })
})

describe('member dialog', () => {
  it('starts a new member as a normal manual member without discount', () => {
    expect(emptyMemberDraft()).toMatchObject({ id: 0, status: 1, source: 'manual', discount: 100, level_id: 0 })
  })

  it.each([
    [{ level_id: 3, level_locked: 1 }, 3],
    [{ level_id: 3, level_locked: 0 }, 0],
    [{ level_id: 0, level_locked: 1 }, 0],
  ])('member %o shows choice %i', (member, choice) => {
    expect(levelChoiceOf(member)).toBe(choice)
  })

  it.each([
    [{ level_id: 4, level_locked: 0 }, 3, { level_id: 3, level_locked: 1 }],
    [{ level_id: 3, level_locked: 1 }, 0, { level_id: 3, level_locked: 0 }],
  ])('choosing on %o: %i gives %o', (member, choice, after) => {
    expect(applyLevelChoice(member, choice)).toEqual(after)
  })

  it.each([
    ['', '会员姓名不能为空'],
    ['  \t', '会员姓名不能为空'],
    [' 张三 ', ''],
  ])('name %j: %s', (name, problem) => {
    expect(memberDraftProblem({ name })).toBe(problem)
  })

  it.each([
    [1, '确认冻结会员「张三」？'],
    [0, '确认解冻会员「张三」？'],
  ])('freezing a member of status %i asks %s', (status, text) => {
    expect(freezeConfirm('张三', status)).toBe(text)
  })

  it('names the current card or none', () => {
    expect(rebindNote('C001')).toMatch(/^当前卡号：C001。换绑后/)
    expect(rebindNote('')).toMatch(/^当前卡号：（无）。/)
  })

  it.each([
    [{ status: 0, audit_status: 1 }, '作废'],
    [{ status: 1, audit_status: 1 }, '已审核'],
    [{ status: 1, audit_status: 0 }, '未审核'],
  ])('order %o is %s', (order, label) => {
    expect(orderStateLabel(order)).toBe(label)
  })
})

describe('levels and point rule', () => {
  it.each([
    [{ name: ' ' }, { problem: '等级名称不能为空' }],
    [
      { name: ' 银卡 ', threshold: '1000', discount: '95', point_rate: '1.5', sort_order: '2' },
      { level: { id: 0, name: '银卡', threshold: 1000, discount: 95, point_rate: 1.5, color: '', sort_order: 2 } },
    ],
    [
      { name: '金卡', threshold: 'abc', discount: '', point_rate: 'x', sort_order: '' },
      { level: { id: 0, name: '金卡', threshold: 0, discount: 0, point_rate: 0, color: '', sort_order: 0 } },
    ],
  ])('level %o saves as %o', (change, outcome) => {
    expect(levelToSave({ ...emptyLevelDraft(), ...change })).toEqual(outcome)
  })

  it.each([
    ['100', 100],
    [' 50 ', 50],
    ['12.7', 12],
    ['abc', 0],
    ['', 0],
    [33.9, 33],
  ])('point-rule box %j reads %i', (text, value) => {
    expect(wholeOr0(text)).toBe(value)
  })

  it('dots a level without colour grey', () => {
    expect(levelColor('')).toBe('#94a3b8')
    expect(levelColor('#f59e0b')).toBe('#f59e0b')
  })
})

describe('list actions', () => {
  it('names the export by the local date', () => {
    expect(exportFileName(new Date(2026, 0, 5, 23, 30))).toBe('会员档案_2026-01-05.csv')
  })

  it.each([
    [{ success: true, message: '已迁移 2/2 张储值卡' }, '已迁移 2/2 张储值卡'],
    [{ success: true, message: '' }, '迁移完成'],
    [{ success: false, message: '' }, '迁移失败'],
    [null, '迁移失败'],
  ])('migration answer %o shows %s', (answer, text) => {
    expect(migrationText(answer)).toBe(text)
  })
})
