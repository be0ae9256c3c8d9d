import { createRouter, createWebHashHistory } from 'vue-router'
import HomeView from '../views/HomeView.vue'

export const router = createRouter({
  // Hash history: the desktop serves the interface from a custom scheme
  // where only the entry document exists.
  history: createWebHashHistory(),
  routes: [
    { path: '/', name: 'home', component: HomeView },
    { path: '/:unknown(.*)*', redirect: '/' },
  ],
})
