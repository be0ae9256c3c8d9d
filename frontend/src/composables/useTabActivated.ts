// A page that reads itself again when the main window brings its tab forward.
import { onBeforeUnmount, onMounted } from 'vue'
import { TAB_ACTIVATED_EVENT } from '../shell/context'

/** Runs `reread` each time the tab `key` is activated, while the page is mounted. */
export function onTabActivated(key: string, reread: () => unknown): void {
  function onTab(event: Event): void {
    if ((event as CustomEvent<string>).detail === key) void reread()
  }
  onMounted(() => window.addEventListener(TAB_ACTIVATED_EVENT, onTab))
  onBeforeUnmount(() => window.removeEventListener(TAB_ACTIVATED_EVENT, onTab))
}
