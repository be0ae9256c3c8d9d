// Element Plus's language for the whole application, given by whichever of
// the modules that draw with Element Plus loads first: the launcher draws
// without them (see components/common/LightButton.vue), so the first screen
// carries none of it. Called by lazyDialog and installWindowPlugins.
import type { App } from 'vue'
import { provideGlobalConfig } from 'element-plus'
import zhCn from 'element-plus/es/locale/lang/zh-cn'

const given = new WeakSet<App>()

export function provideElementConfig(app: App): void {
  if (given.has(app)) return
  given.add(app)
  provideGlobalConfig({ locale: zhCn }, app, true)
}
