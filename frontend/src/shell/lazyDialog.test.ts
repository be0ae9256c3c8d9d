import { describe, expect, it, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { flushPromises, mount } from '@vue/test-utils'
import { useLocale } from 'element-plus'
import { lazyDialog } from './lazyDialog'

// Shows a text of Element Plus's own, in the language it was given.
const Probe = defineComponent({
  setup() {
    const { t } = useLocale()
    return () => h('span', { 'data-testid': 'probe' }, t('el.messagebox.confirm'))
  },
})

describe('lazyDialog', () => {
  it('loads the dialog when it first opens, with Element Plus speaking Chinese', async () => {
    let loads = 0
    const Dialog = lazyDialog(async () => {
      loads += 1
      return Probe
    })
    const wrapper = mount(Dialog, { props: { modelValue: false } })
    await flushPromises()
    expect(loads).toBe(0)
    expect(wrapper.find('[data-testid="probe"]').exists()).toBe(false)

    await wrapper.setProps({ modelValue: true })
    await vi.waitFor(() => expect(wrapper.get('[data-testid="probe"]').text()).toBe('确定'))
    expect(loads).toBe(1)
  })
})
