// The member of the sale: chosen in the member dialog, shown with the
// balance and points of the wallet, which is asked for after the choice.
import { ref } from 'vue'
import type { VipMember } from '../../api/members'
import { vipSummary } from '../../api/wallet'
import { quiet } from './quiet'

/** The member of the sale. */
export interface PosMember {
  id: number
  member_no: string
  card_no: string
  name: string
  phone: string
  level_name: string
  discount: number
  balance: number
  points: number
  total_spent: number
}

/** " 95折" for a discount between 0 and 100, else nothing. */
export const memberDiscountText = (d: number): string => (d > 0 && d < 100 ? ` ${d}折` : '')

export function useTillMember(showNotice: (text: string) => void) {
  const member = ref<PosMember | null>(null)
  const usePoints = ref(false)
  const memberDialogOpen = ref(false)

  async function selectMember(found: VipMember): Promise<void> {
    const chosen: PosMember = {
      id: found.id,
      member_no: found.member_no ?? '',
      card_no: found.card_no ?? '',
      name: found.name ?? '',
      phone: found.phone ?? '',
      level_name: found.level_name ?? '',
      discount: Number(found.discount) || 0,
      balance: Number(found.balance) || 0,
      points: Number(found.points) || 0,
      total_spent: Number(found.total_spent) || 0,
    }
    member.value = chosen
    usePoints.value = false
    const d = chosen.discount
    showNotice(d > 0 && d < 100 ? `已选会员 ${chosen.name}，享 ${d} 折` : `已选会员 ${chosen.name}`)
    const wallet = await quiet(() => vipSummary(chosen.id))
    if (wallet && member.value?.id === chosen.id) {
      member.value.balance = Number(wallet.balance) || 0
      member.value.points = Number(wallet.points) || 0
    }
  }

  /** "选会员", from the member row and the quick-key action `customer`. */
  function openMemberDialog(): void {
    memberDialogOpen.value = true
  }

  /** No member, and so no points paying. */
  function dropMember(): void {
    member.value = null
    usePoints.value = false
  }

  return { member, usePoints, memberDialogOpen, selectMember, openMemberDialog, dropMember }
}

export type TillMember = ReturnType<typeof useTillMember>
