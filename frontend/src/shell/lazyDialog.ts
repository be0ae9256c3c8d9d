// A dialog that is loaded the first time it opens: until then it draws
// nothing and costs the page nothing to load (Element Plus's language comes
// with it, see elementConfig.ts). Everything given to it (the model, other
// props, listeners, slots) reaches the dialog unchanged; it is drawn closed
// first and then opened, so that it sees itself open as when it was there
// from the start.
import { defineComponent, getCurrentInstance, h, ref, shallowRef, watch, type Component } from 'vue'

type Loaded = Component | { default: Component }

export function lazyDialog(loader: () => Promise<Loaded>): Component {
  let loaded: Component | null = null
  return defineComponent({
    name: 'LazyDialog',
    inheritAttrs: false,
    props: { modelValue: { type: Boolean, default: false } },
    setup(props, { attrs, slots }) {
      const dialog = shallowRef<Component | null>(loaded)
      const mounted = ref(false)
      const app = getCurrentInstance()?.appContext.app
      async function load(): Promise<void> {
        if (!loaded) {
          // The dialogs draw with Element Plus, whose language comes with the first of them.
          const [module, { provideElementConfig }] = await Promise.all([loader(), import('./elementConfig')])
          if (app) provideElementConfig(app)
          loaded = 'default' in module ? (module.default as Component) : module
        }
        dialog.value = loaded
      }
      watch(
        () => props.modelValue,
        (open) => {
          if (open && !dialog.value) load().catch(() => undefined)
        },
        { immediate: true },
      )
      return () =>
        dialog.value
          ? h(
              dialog.value,
              {
                ...attrs,
                modelValue: mounted.value && props.modelValue,
                onVnodeMounted: () => {
                  mounted.value = true
                },
              },
              slots,
            )
          : null
    },
  })
}
