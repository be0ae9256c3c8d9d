import { defineStore } from 'pinia'
import { ref } from 'vue'
import type { StartupMode } from '../api/shell'
import { takeStartupMode } from '../shell/firstCalls'

export const useAppStore = defineStore('app', () => {
  const startupMode = ref<StartupMode | null>(null)
  const startupError = ref<string | null>(null)

  async function loadStartupMode(): Promise<void> {
    try {
      startupMode.value = await takeStartupMode()
      startupError.value = null
    } catch (error) {
      startupError.value = error instanceof Error ? error.message : String(error)
    }
  }

  return { startupMode, startupError, loadStartupMode }
})
