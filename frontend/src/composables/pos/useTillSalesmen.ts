// The salesmen of the sale: active commission staff, each at most once, with
// shares split evenly as rows come and go and typed by hand after.
import { computed, type Ref } from 'vue'
import type { CommissionStaff } from '../../api/pos'
import { cents, salesmanShares, sharesComplete } from '../../views/pos/posTotals'
import type { Salesman } from './useTillCart'

export function useTillSalesmen(salesmen: Ref<Salesman[]>, staff: Ref<CommissionStaff[]>) {
  const activeStaff = computed(() => staff.value.filter((s) => s.status === 1))
  const shareSum = computed(() => salesmen.value.reduce((sum, s) => sum + (Number(s.share_percent) || 0), 0))
  const sharesOff = computed(
    () => salesmen.value.length > 0 && !sharesComplete(salesmen.value.map((s) => s.share_percent)),
  )

  function resplit(): void {
    const shares = salesmanShares(salesmen.value.length)
    salesmen.value.forEach((s, i) => (s.share_percent = shares[i] ?? 0))
  }

  function addSalesman(): void {
    const taken = new Set(salesmen.value.map((s) => s.member_id))
    const next = activeStaff.value.find((s) => !taken.has(s.member_id))
    if (!next) return
    salesmen.value.push({ member_id: next.member_id, member_name: next.member_name, share_percent: 0 })
    resplit()
  }

  function removeSalesman(index: number): void {
    salesmen.value.splice(index, 1)
    resplit()
  }

  /** The staff row `index` may name: those no other row names. */
  function staffFor(index: number): CommissionStaff[] {
    const elsewhere = new Set(salesmen.value.filter((_, i) => i !== index).map((s) => s.member_id))
    return activeStaff.value.filter((s) => !elsewhere.has(s.member_id))
  }

  function chooseSalesman(index: number, memberId: number): void {
    const person = activeStaff.value.find((s) => s.member_id === memberId)
    const row = salesmen.value[index]
    if (!person || !row) return
    row.member_id = person.member_id
    row.member_name = person.member_name
  }

  function typedShare(row: Salesman, value: number | string | null | undefined): void {
    const share = Math.min(100, Math.max(0, Number(value) || 0))
    row.share_percent = cents(share)
  }

  return { shareSum, sharesOff, addSalesman, removeSalesman, staffFor, chooseSalesman, typedShare }
}

export type TillSalesmen = ReturnType<typeof useTillSalesmen>
