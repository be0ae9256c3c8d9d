import { createApp } from 'vue'
import { createPinia } from 'pinia'
import { ElMessage, ElMessageBox, provideGlobalConfig } from 'element-plus'
import zhCn from 'element-plus/es/locale/lang/zh-cn'
import 'element-plus/dist/index.css'
import './styles/base.css'

import App from './App.vue'
import { router } from './router'
import { call } from './api/bridge'

// Lets browser tests drive bound operations through the same path as the
// interface does.
window.__psiCall = call

// Element Plus components are imported where they are used; only its
// language and the message boxes' application context are set here.
const app = createApp(App).use(createPinia()).use(router).use(ElMessage).use(ElMessageBox)
provideGlobalConfig({ locale: zhCn }, app, true)
app.mount('#app')
