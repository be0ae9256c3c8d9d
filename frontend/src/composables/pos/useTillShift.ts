// The till's shift and its tools: the opening dialog, the drawer, the shift
// panel with cash in and out, the closing count and the shift history.
import { nextTick, ref } from 'vue'
import { posGetCurrentShift, posListCashLogs, posOpenCashDrawer, posOpenShift } from '../../api/pos'
import type { PosCashLog, PosShift } from '../../api/pos'
import { failureText, thrownText } from '../../api/psi'
import { money } from '../../views/pos/posTotals'
import { refSetter } from '../refSetter'
import { quiet } from './quiet'
import type { Cashier } from './useTillLists'

/** What the till's focus goes to: an input with its own focus(). */
export interface Focusable {
  focus: () => void
}

export function useTillShift(cashier: Cashier, showNotice: (text: string) => void, focusSearch: () => void) {
  const shift = ref<PosShift | null>(null)
  const shiftAnswered = ref(false)
  const cashLogs = ref<PosCashLog[]>([])

  const openingOpen = ref(false)
  const openingFloat = ref('')
  const openingRemark = ref('')
  const openingBusy = ref(false)
  const floatInput = ref<Focusable | null>(null)

  const shiftPanelOpen = ref(false)
  const cashInOpen = ref(false)
  const cashOutOpen = ref(false)
  const closingOpen = ref(false)
  const historyOpen = ref(false)

  async function loadShift(): Promise<void> {
    const current = await quiet(posGetCurrentShift)
    shift.value = current && current.id > 0 ? current : null
    shiftAnswered.value = true
    await loadCashLogs()
  }

  /** The cash log of the open shift; none without one. */
  async function loadCashLogs(): Promise<void> {
    cashLogs.value = shift.value ? ((await quiet(() => posListCashLogs(shift.value?.id ?? 0))) ?? []) : []
  }

  function openOpening(): void {
    openingFloat.value = ''
    openingRemark.value = ''
    openingOpen.value = true
    void nextTick(() => floatInput.value?.focus())
  }

  async function submitOpening(): Promise<void> {
    if (openingBusy.value) return
    const text = openingFloat.value.trim()
    const float = Number(text)
    if (text === '' || !Number.isFinite(float) || float < 0) {
      showNotice('备用金需为非负数')
      return
    }
    openingBusy.value = true
    try {
      const answer = await posOpenShift(cashier.id, cashier.name || '收银员', float, openingRemark.value.trim())
      if (!answer?.success) {
        showNotice(`开班失败：${failureText(answer, '')}`)
        return
      }
      openingOpen.value = false
      await loadShift()
      showNotice(`✓ 已开班 (备用金 ¥${money(float)})`)
      void nextTick(() => focusSearch())
    } catch (error) {
      showNotice(`开班失败：${thrownText(error, '')}`)
    } finally {
      openingBusy.value = false
    }
  }

  /** "请先开班" and the opening dialog, for a tool that needs the open shift. */
  function askForShift(): void {
    showNotice('请先开班')
    openOpening()
  }

  /** The panel with a freshly loaded shift and log; the opening dialog without a shift. */
  async function openShiftPanel(): Promise<void> {
    if (!shift.value) {
      openOpening()
      return
    }
    shiftPanelOpen.value = true
    await loadShift()
    if (!shift.value) {
      shiftPanelOpen.value = false
      openOpening()
    }
  }

  /** Opens a dialog that needs the open shift, else asks for the shift. */
  function withShift(open: () => void): void {
    if (!shift.value) {
      askForShift()
      return
    }
    open()
  }

  async function openDrawer(): Promise<void> {
    const current = shift.value
    if (!current) {
      askForShift()
      return
    }
    try {
      const answer = await posOpenCashDrawer(current.id, '')
      if (!answer?.success) {
        showNotice(`开钱箱失败：${failureText(answer, '')}`)
        return
      }
      await loadShift()
      showNotice('✓ 已开钱箱')
    } catch (error) {
      showNotice(`开钱箱失败：${thrownText(error, '')}`)
    }
  }

  /** The closing count against freshly loaded totals. */
  async function openClosing(): Promise<void> {
    await loadShift()
    if (!shift.value) {
      askForShift()
      return
    }
    closingOpen.value = true
  }

  function shiftClosed(): void {
    shiftPanelOpen.value = false
    shift.value = null
    cashLogs.value = []
    openOpening()
  }

  return {
    shift,
    shiftAnswered,
    cashLogs,
    loadShift,
    loadCashLogs,
    openingOpen,
    openingFloat,
    openingRemark,
    openingBusy,
    setFloatInput: refSetter(floatInput),
    openOpening,
    submitOpening,
    shiftPanelOpen,
    cashInOpen,
    cashOutOpen,
    closingOpen,
    historyOpen,
    openShiftPanel,
    withShift,
    openDrawer,
    openClosing,
    shiftClosed,
  }
}

export type TillShift = ReturnType<typeof useTillShift>
