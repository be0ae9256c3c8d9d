// A flag that is on while one of a page's tasks runs: the button shows it,
// and the task is not started again until it has ended.
import { ref, type Ref } from 'vue'

/** Runs `work` with `busy` on until it settles, however it ends. */
export async function withBusyFlag<T>(busy: Ref<boolean>, work: () => Promise<T>): Promise<T> {
  busy.value = true
  try {
    return await work()
  } finally {
    busy.value = false
  }
}

/**
 * `busy` is on while a task given to `whileBusy` runs, failures and the
 * boxes it awaits included. A task asked for meanwhile does not run and
 * answers undefined.
 */
export function useBusy() {
  const busy = ref(false)
  async function whileBusy<R>(task: () => Promise<R>): Promise<R | undefined> {
    if (busy.value) return undefined
    return withBusyFlag(busy, task)
  }
  return { busy, whileBusy }
}
