// The signed-in member's context (permissions and data scope), shared by every
// screen of the window. Reloaded by the root view after sign-in and sign-out.
import { defineStore } from 'pinia'
import { ref } from 'vue'
import { authCurrentMember } from '../api/auth'

export interface MemberContext {
  loggedIn: boolean
  isOwner: boolean
  memberId: number
  name: string
  perms: string[]
  dataScope: string
}

export function emptyMemberContext(): MemberContext {
  return { loggedIn: false, isOwner: false, memberId: 0, name: '', perms: [], dataScope: 'all' }
}

/** Reads the answer of AuthCurrentMember, falling back field by field. */
export function memberContextFrom(answer: unknown): MemberContext {
  const ctx = emptyMemberContext()
  if (!answer || typeof answer !== 'object') return ctx
  const a = answer as Record<string, unknown>
  ctx.loggedIn = a.logged_in === true
  ctx.isOwner = a.is_owner === true
  ctx.memberId = typeof a.member_id === 'number' ? a.member_id : 0
  ctx.name = typeof a.name === 'string' ? a.name : ''
  ctx.perms = Array.isArray(a.perms) ? a.perms.filter((p): p is string => typeof p === 'string') : []
  ctx.dataScope = typeof a.data_scope === 'string' && a.data_scope !== '' ? a.data_scope : 'all'
  return ctx
}

/** Permission test on a context: everything is granted when nobody is signed in or to the owner. */
export function grants(ctx: MemberContext, codes: readonly string[]): boolean {
  if (!ctx.loggedIn || ctx.isOwner) return true
  if (ctx.perms.includes('*')) return true
  return codes.some((code) => ctx.perms.includes(code))
}

export const useMemberStore = defineStore('member', () => {
  const context = ref<MemberContext>(emptyMemberContext())

  async function reload(): Promise<void> {
    try {
      context.value = memberContextFrom(await authCurrentMember())
    } catch {
      context.value = emptyMemberContext()
    }
  }

  const has = (code: string): boolean => grants(context.value, [code])
  const hasAny = (codes: readonly string[]): boolean => grants(context.value, codes)

  return { context, reload, has, hasAny }
})
