// The action of a dialog: one call at a time with the dialog busy while it
// runs, its failure on the dialog's failure line, its success as the plan says.
import { ref, type Ref } from 'vue'
import type { Attempt } from '../api/attempt'
import { withBusyFlag } from './useBusy'
import { useConfirmedCall, type CallPlan } from './useConfirmedCall'

export function useDialogCall(failure: Ref<string>) {
  const busy = ref(false)
  const { run } = useConfirmedCall({ failure })
  function act<A extends unknown[], T>(plan: CallPlan<A, T>): Promise<Attempt<T> | null> {
    return withBusyFlag(busy, () => run(plan))
  }
  return { busy, act }
}
