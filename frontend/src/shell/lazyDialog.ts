// A dialog that is loaded the first time it opens: until then it draws
// nothing and costs the page nothing to load. Everything given to it (the
// model, other props, listeners, slots) reaches the dialog unchanged.
import { defineAsyncComponent, defineComponent, h, ref, watch, type Component } from 'vue'

export function lazyDialog(loader: () => Promise<Component | { default: Component }>): Component {
  const Dialog = defineAsyncComponent(loader)
  return defineComponent({
    name: 'LazyDialog',
    inheritAttrs: false,
    props: { modelValue: { type: Boolean, default: false } },
    setup(props, { attrs, slots }) {
      const wanted = ref(props.modelValue)
      watch(
        () => props.modelValue,
        (open) => {
          if (open) wanted.value = true
        },
      )
      return () => (wanted.value ? h(Dialog, { ...attrs, modelValue: props.modelValue }, slots) : null)
    },
  })
}
