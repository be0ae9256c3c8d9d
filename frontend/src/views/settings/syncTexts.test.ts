// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { pendingText, syncTableLabel, syncedText } from './syncTexts'

const row = (pending: number, syncedAt: string) => ({ table: 'sales_order', lastSyncedId: 0, pending, syncedAt })

describe('cloud sync status lines', () => {
  it.each([
    [row(3, ''), '待同步 3', '未同步'],
    [row(0, '2026-12-14 10:00:00'), '', '上次同步: 2026-12-14 10:00:00'],
    [row(2, '2026-12-14T10:00:00'), '待同步 2', '上次同步: 2026-12-14 10:00:00'],
  ])('%j reads %j / %j', (status, pending, synced) => {
    expect(pendingText(status)).toBe(pending)
    expect(syncedText(status)).toBe(synced)
  })
  it.each([
    ['sales_order', '销售单'],
    ['payment_record', '收付款'],
    ['stock_transfer', '调拨单'],
    ['toString', 'toString'],
    ['new_table', 'new_table'],
  ])('table %j is shown as %j', (table, label) => {
    expect(syncTableLabel(table)).toBe(label)
  })
})
