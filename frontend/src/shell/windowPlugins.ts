// What the windows past the launcher need and the launcher does not: Element
// Plus's language, the router, the message boxes and the messages'
// application context (with their styles), installed in the application when
// the first of those windows loads.
import type { App } from 'vue'
import { ElMessage, ElMessageBox } from 'element-plus'
import { router } from '../router'
import { provideElementConfig } from './elementConfig'

export function installWindowPlugins(app: App): void {
  provideElementConfig(app)
  app.use(router).use(ElMessageBox).use(ElMessage)
}
