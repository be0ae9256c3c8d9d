// What the windows past the launcher need and the launcher does not: the
// router and the message boxes (with their styles), installed in the
// application when the first of those windows loads.
import type { App } from 'vue'
import { ElMessageBox } from 'element-plus'
import { router } from '../router'

export function installWindowPlugins(app: App): void {
  app.use(router).use(ElMessageBox)
}
