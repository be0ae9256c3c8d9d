// The stored-value compliance check shared by the card tab and the member
// wallet panel: one gate for the member page's life and the open state of
// the compliance dialog that the page hosts.
import { ref } from 'vue'
import { vipComplianceStatus } from '../../api/wallet'
import { complianceGate } from './walletTexts'

export const storedValueGate = complianceGate(async () => (await vipComplianceStatus())?.data)

/** True while the compliance dialog is shown. */
export const complianceDialogOpen = ref(false)

/** Runs before the card tab and the wallet panel: false (and the dialog) until accepted. */
export async function ensureCompliance(): Promise<boolean> {
  if (await storedValueGate.check()) return true
  complianceDialogOpen.value = true
  return false
}
