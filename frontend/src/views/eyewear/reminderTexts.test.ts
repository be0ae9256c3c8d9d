// @vitest-environment node
import { describe, expect, it } from 'vitest'
import {
  examNumber,
  examText,
  isOverdue,
  reminderMember,
  reminderTabs,
  reviewStatusOf,
  statusTrace,
  visitContent,
  visitDialogTitle,
  visitTypeLabel,
} from './reminderTexts'

describe('reminder rules', () => {
  it.each([
    ['2026-03-09', '2026-03-10', true],
    ['2026-03-10', '2026-03-10', false],
    ['2026-03-11', '2026-03-10', false],
    ['2025-12-31', '2026-01-01', true],
    ['', '2026-03-10', false],
  ])('%j before %s is overdue: %s', (date, today, overdue) => expect(isOverdue(date, today)).toBe(overdue))

  it.each([
    ['', 'pending'],
    ['visited', 'visited'],
  ])('status %j shows as %s', (status, shown) => expect(reviewStatusOf(status)).toBe(shown))

  it.each([
    ['店长', '2026-03-10 14:25:36', '店长 2026-03-10 14:25'],
    ['', '2026-03-10 14:25:36', '- 2026-03-10 14:25'],
    ['店长', '', '店长'],
    ['', '', '-'],
  ])('trace of %j at %j reads %j', (by, at, text) => expect(statusTrace(by, at)).toBe(text))

  it.each([
    ['王芳', 3, '13900000000', '王芳 13900000000'],
    ['', 3, '', '#3'],
    ['', 4, '139', '#4 139'],
  ])('member %j #%s %j reads %j', (name, id, phone, text) => expect(reminderMember(name, id, phone)).toBe(text))

  it('counts the rows of each tab, in the order review, visit, birthday', () => {
    expect(reminderTabs({ review: 2, visit: 0, birthday: 5 })).toEqual([
      { key: 'review', label: '复查提醒', count: 2 },
      { key: 'visit', label: '回访到期', count: 0 },
      { key: 'birthday', label: '生日提醒', count: 5 },
    ])
  })

  it.each([
    ['visit', '回访'],
    ['review', '复查'],
    ['complaint', '投诉处理'],
    ['call', 'call'],
  ])('visit type %s reads %s', (type, label) => expect(visitTypeLabel(type)).toBe(label))

  it.each([
    ['', null],
    ['  \n ', null],
    ['生日发券：满200减30', '生日发券：满200减30'],
  ])('content %j is saved as %j', (content, saved) => expect(visitContent(content)).toBe(saved))

  it('titles the visit dialog with the member, else its id', () => {
    expect([visitDialogTitle('王芳', 3), visitDialogTitle('', 3)]).toEqual(['登记回访 — 王芳', '登记回访 — #3'])
  })

  it.each([
    [0, '-'],
    [7.5, '7.5'],
    [Number.NaN, '-'],
  ])('exam number %s reads %s', (value, text) => expect(examNumber(value)).toBe(text))

  it.each([
    ['', '-'],
    ['2△ exo', '2△ exo'],
  ])('exam text %j reads %s', (value, text) => expect(examText(value)).toBe(text))
})
