// First of all: the start-up calls leave before the rest is evaluated.
import './sendFirstCalls'
import { createApp } from 'vue'
import { createPinia } from 'pinia'
import { ElMessage, provideGlobalConfig } from 'element-plus'
import zhCn from 'element-plus/es/locale/lang/zh-cn'
import './styles/base.css'

import App from './App.vue'

// Element Plus components are imported where they are used (their styles
// come with them, see vite.config.ts); only its language and the messages'
// application context are set here (the message boxes' and the router come
// with the first window past the launcher, see App.vue).
const app = createApp(App).use(createPinia()).use(ElMessage)
provideGlobalConfig({ locale: zhCn }, app, true)
app.mount('#app')
