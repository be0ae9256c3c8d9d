// What a book card shows and offers, from the book and who is signed in.
import type { TenantEntry, TenantList } from '../../api/books'

export type { TenantList }

/** Unclaimed, claimed by the account the listing was made for, or by another one. */
export type ClaimState = 'none' | 'mine' | 'other'

export function claimState(book: TenantEntry, currentAccountId: number): ClaimState {
  const owner = book.owner_account_id ?? 0
  if (owner <= 0) return 'none'
  return owner === currentAccountId ? 'mine' : 'other'
}

/** The claim mark of a book: "已认领", "已被" + the owner's nickname + "认领", or '' when unclaimed. */
export function claimText(book: TenantEntry, currentAccountId: number): string {
  const state = claimState(book, currentAccountId)
  if (state === 'mine') return '已认领'
  return state === 'other' ? `已被${book.owner_nickname ?? ''}认领` : ''
}

export interface CardActions {
  claim: boolean
  release: boolean
  remove: boolean
}

/** The buttons a card shows on hover. */
export function cardActions(book: TenantEntry, currentAccountId: number, signedIn: boolean): CardActions {
  const state = claimState(book, currentAccountId)
  return {
    claim: signedIn && state === 'none',
    release: signedIn && state === 'mine',
    remove: !(state === 'other' && !book.missing),
  }
}

/** The book's name in double quotation marks, as the dialogs name it. */
export const quoted = (name: string): string => `“${name}”`

/** The list answer's fields, read defensively. */
export function tenantListFrom(data: unknown): TenantList {
  const d = (data && typeof data === 'object' ? data : {}) as Partial<TenantList>
  return {
    tenants: Array.isArray(d.tenants) ? d.tenants : [],
    current_account_id: typeof d.current_account_id === 'number' ? d.current_account_id : 0,
  }
}

/** The check of a field that must not be empty. */
export const required =
  (message: string) =>
  (password: string): string =>
    password === '' ? message : ''

/** The checks of a new book password and its confirmation. */
export function newPasswordError(password: string, confirmation: string): string {
  if (Array.from(password).length < 4) return '密码不能少于 4 位'
  if (password !== confirmation) return '两次输入的密码不一致'
  return ''
}
