// First of all: the start-up calls leave before the rest is evaluated (in
// the built page they have already left, see sendFirstCalls.ts).
import './sendFirstCalls'
import { createApp } from 'vue'
import { createPinia } from 'pinia'
import './styles/base.css'

import App from './App.vue'

// The launcher draws without Element Plus's scripts. Its components are
// imported where they are used (their styles come with them, see
// vite.config.ts); its language comes with the first dialog
// (shell/lazyDialog.ts) or window past the launcher, and with the window the
// router, the message boxes and the messages' application context (see App.vue).
createApp(App).use(createPinia()).mount('#app')
