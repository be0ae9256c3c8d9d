// The signed-in cloud account of this window. The root view fills it from the
// session check at start-up; the sign-in form and the sign-out buttons change it.
import { defineStore } from 'pinia'
import { ref } from 'vue'
import { authLogout, type AccountUser } from '../api/auth'
import { useMemberStore } from './member'

export type { AccountUser }

/** First character of the nick name, else the phone, else "U", upper-cased. */
export function userInitial(user: AccountUser | null): string {
  const source = user?.nick_name || user?.phone || 'U'
  return Array.from(source)[0]!.toUpperCase()
}

/** Nick name, else phone, else e-mail. */
export function userDisplayName(user: AccountUser | null): string {
  return user?.nick_name || user?.phone || user?.email || ''
}

export const useAccountStore = defineStore('account', () => {
  const user = ref<AccountUser | null>(null)

  /** Keep the account a sign-in answered and reload the member context. */
  async function signedIn(account: AccountUser): Promise<void> {
    user.value = account
    await useMemberStore().reload()
  }

  /** Sign out at the service; the account is forgotten whether or not that succeeds. */
  async function signOut(): Promise<void> {
    try {
      await authLogout()
    } catch {
      // forgotten locally all the same
    }
    user.value = null
    await useMemberStore().reload()
  }

  return { user, signedIn, signOut }
})
