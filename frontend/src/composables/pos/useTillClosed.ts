// Whether the till process behind a till tab of the browser version has
// ended: 退出 in another tab of the same till, or the serve that started it
// stopped. The tab then has nobody to answer it, so it looks every few
// seconds, when it is shown again and when a call gets no answer at all.
// In the desktop window the till is the window's own process: never closed.
import { onBeforeUnmount, ref, watch, type Ref } from 'vue'
import { inDesktopWindow, onCallUnanswered } from '../../api/bridge'
import { tillAnswers } from '../../api/shell'

const LOOK_EVERY_MS = 2000

/** Looks while `active` holds (the page shows a till); true once its till has ended. */
export function useTillClosed(active: () => boolean): Ref<boolean> {
  const closed = ref(false)
  let timer: ReturnType<typeof setInterval> | undefined
  let stopListening: (() => void) | undefined
  let looking = false

  function stop(): void {
    if (timer !== undefined) clearInterval(timer)
    timer = undefined
    stopListening?.()
    stopListening = undefined
    window.removeEventListener('focus', look)
    document.removeEventListener('visibilitychange', look)
  }

  function look(): void {
    if (closed.value || looking) return
    looking = true
    Promise.resolve(tillAnswers())
      .then((answers) => {
        if (answers !== false) return
        closed.value = true
        stop()
      })
      .catch(() => undefined)
      .finally(() => {
        looking = false
      })
  }

  function start(): void {
    if (timer !== undefined || closed.value || inDesktopWindow()) return
    timer = setInterval(look, LOOK_EVERY_MS)
    stopListening = onCallUnanswered(look)
    window.addEventListener('focus', look)
    document.addEventListener('visibilitychange', look)
  }

  watch(active, (on) => (on ? start() : stop()), { immediate: true })
  onBeforeUnmount(stop)
  return closed
}
