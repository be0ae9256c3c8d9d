// @vitest-environment node
import { describe, expect, it } from 'vitest'
import type { TenantEntry } from '../../api/books'
import { cardActions, claimState, claimText, newPasswordError, tenantListFrom } from './launcherModel'

const book = (changes: Partial<TenantEntry> = {}): TenantEntry => ({
  id: 1,
  code: 'T001',
  name: '小店',
  db_file: 'a.db',
  industry_type: 'general',
  created_at: '',
  last_opened: '',
  ...changes,
})

describe('book cards', () => {
  it.each([
    {
      what: 'unclaimed, signed out',
      b: book(),
      account: 0,
      signedIn: false,
      state: 'none',
      claim: false,
      release: false,
      remove: true,
    },
    {
      what: 'unclaimed, signed in',
      b: book(),
      account: 7,
      signedIn: true,
      state: 'none',
      claim: true,
      release: false,
      remove: true,
    },
    {
      what: 'mine',
      b: book({ owner_account_id: 7 }),
      account: 7,
      signedIn: true,
      state: 'mine',
      claim: false,
      release: true,
      remove: true,
    },
    {
      what: "another account's",
      b: book({ owner_account_id: 8 }),
      account: 7,
      signedIn: true,
      state: 'other',
      claim: false,
      release: false,
      remove: false,
    },
    {
      what: 'claimed, nobody signed in',
      b: book({ owner_account_id: 8 }),
      account: 0,
      signedIn: false,
      state: 'other',
      claim: false,
      release: false,
      remove: false,
    },
    // A claimed book whose file is gone can still be removed from the list.
    {
      what: "another account's, file missing",
      b: book({ owner_account_id: 8, missing: true }),
      account: 7,
      signedIn: true,
      state: 'other',
      claim: false,
      release: false,
      remove: true,
    },
  ])('$what', ({ b, account, signedIn, state, claim, release, remove }) => {
    expect(claimState(b, account)).toBe(state)
    expect(cardActions(b, account, signedIn)).toEqual({ claim, release, remove })
  })

  it('reads a list answer defensively', () => {
    expect(tenantListFrom(null)).toEqual({ tenants: [], current_account_id: 0 })
    expect(tenantListFrom({ tenants: null, current_account_id: '3' })).toEqual({ tenants: [], current_account_id: 0 })
    expect(tenantListFrom({ tenants: [book()], current_account_id: 3 })).toEqual({
      tenants: [book()],
      current_account_id: 3,
    })
  })
})

describe('a new book password', () => {
  it.each([
    ['', '', '密码不能少于 4 位'],
    ['123', '123', '密码不能少于 4 位'],
    // Four characters, not four bytes.
    ['密码四位', '密码四位', ''],
    ['1234', '1235', '两次输入的密码不一致'],
    ['1234', '1234', ''],
  ])('"%s" / "%s" → "%s"', (password, confirmation, expected) => {
    expect(newPasswordError(password, confirmation)).toBe(expected)
  })
})

describe('claim marks', () => {
  it.each([
    ['unclaimed', book(), 7, ''],
    ['claimed by the signed-in account', book({ owner_account_id: 7, owner_nickname: '张老板' }), 7, '已认领'],
    ['claimed by another account', book({ owner_account_id: 8, owner_nickname: '王老板' }), 7, '已被王老板认领'],
    ['claimed, nobody signed in', book({ owner_account_id: 8, owner_nickname: '王老板' }), 0, '已被王老板认领'],
    ['claimed without a nickname', book({ owner_account_id: 8 }), 7, '已被认领'],
  ])('%s', (_case, b, account, text) => {
    expect(claimText(b, account)).toBe(text)
  })
})
