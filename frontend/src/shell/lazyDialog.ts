// A dialog that is loaded the first time it opens: until then it draws
// nothing and costs the page nothing to load. Everything given to it (the
// model, other props, listeners, slots) reaches the dialog unchanged; it is
// drawn closed first and then opened, so that it sees itself open as when it
// was there from the start.
import { defineComponent, h, ref, shallowRef, watch, type Component } from 'vue'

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
      async function load(): Promise<void> {
        if (!loaded) {
          const module = await loader()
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
