// A call a dialog or page makes while showing that it works: `busy` is on
// exactly while the call runs; the answer is the call's attempt.
import { ref, type Ref } from 'vue'
import { attempt, type Attempt } from '../api/attempt'
import type { PsiResult } from '../api/psi'

// Runs `work` with `busy` on until it settles, however it ends.
export async function whileBusy<T>(busy: Ref<boolean>, work: () => Promise<T>): Promise<T> {
  busy.value = true
  try {
    return await work()
  } finally {
    busy.value = false
  }
}

export function useBusyAttempt(busy: Ref<boolean> = ref(false)) {
  function busyAttempt<A extends unknown[], T>(
    operation: (...args: A) => Promise<PsiResult<T>>,
    args: A,
    fallback: string,
  ): Promise<Attempt<T>> {
    return whileBusy(busy, () => attempt(operation, args, fallback))
  }
  return { busy, busyAttempt }
}
