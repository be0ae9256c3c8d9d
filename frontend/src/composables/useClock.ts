// The current time, brought up to date each second while the component is mounted.
import { onBeforeUnmount, onMounted, ref, type Ref } from 'vue'

export function useClock(): Ref<Date> {
  const now = ref(new Date())
  let timer: ReturnType<typeof setInterval> | undefined
  onMounted(() => {
    timer = setInterval(() => (now.value = new Date()), 1000)
  })
  onBeforeUnmount(() => {
    if (timer) clearInterval(timer)
  })
  return now
}
