import { createApp } from 'vue'
import { createPinia } from 'pinia'
import ElementPlus from 'element-plus'
import zhCn from 'element-plus/es/locale/lang/zh-cn'
import 'element-plus/dist/index.css'
import './styles/base.css'

import App from './App.vue'
import { router } from './router'
import { call } from './api/bridge'

// Lets browser tests drive bound operations through the same path as the
// interface does.
window.__psiCall = call

createApp(App).use(createPinia()).use(router).use(ElementPlus, { locale: zhCn }).mount('#app')
