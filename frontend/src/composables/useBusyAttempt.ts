// A call a dialog or page makes while showing that it works: `busy` is on
// exactly while the call runs; the answer is the call's attempt.
import { ref, type Ref } from 'vue'
import { attempt, type Attempt } from '../api/attempt'
import type { PsiResult } from '../api/psi'
import { withBusyFlag } from './useBusy'

export function useBusyAttempt(busy: Ref<boolean> = ref(false)) {
  function busyAttempt<A extends unknown[], T>(
    operation: (...args: A) => Promise<PsiResult<T>>,
    args: A,
    fallback: string,
  ): Promise<Attempt<T>> {
    return withBusyFlag(busy, () => attempt(operation, args, fallback))
  }
  return { busy, busyAttempt }
}
