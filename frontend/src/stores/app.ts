import { defineStore } from 'pinia'
import { ref } from 'vue'
import { getStartupMode, type StartupMode } from '../api/shell'

export const useAppStore = defineStore('app', () => {
  const startupMode = ref<StartupMode | null>(null)
  const startupError = ref<string | null>(null)

  async function loadStartupMode(): Promise<void> {
    try {
      startupMode.value = await getStartupMode()
      startupError.value = null
    } catch (error) {
      startupError.value = error instanceof Error ? error.message : String(error)
    }
  }

  return { startupMode, startupError, loadStartupMode }
})
