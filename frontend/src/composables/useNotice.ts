// A short notice over the screen that clears itself after a while; a newer
// notice replaces the shown one and starts the wait again.
import { onBeforeUnmount, ref, type Ref } from 'vue'

export interface Notice {
  notice: Ref<string>
  showNotice: (text: string) => void
}

export function useNotice(millis: number): Notice {
  const notice = ref('')
  let timer: ReturnType<typeof setTimeout> | undefined
  function showNotice(text: string): void {
    notice.value = text
    if (timer) clearTimeout(timer)
    timer = setTimeout(() => (notice.value = ''), millis)
  }
  onBeforeUnmount(() => {
    if (timer) clearTimeout(timer)
  })
  return { notice, showNotice }
}
