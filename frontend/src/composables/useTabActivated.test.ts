import { describe, expect, it } from 'vitest'
import { mount } from '@vue/test-utils'
import { defineComponent } from 'vue'
import { TAB_ACTIVATED_EVENT } from '../shell/context'
import { onTabActivated } from './useTabActivated'

const activate = (key: string) => window.dispatchEvent(new CustomEvent(TAB_ACTIVATED_EVENT, { detail: key }))

describe('a page read again when its tab comes up', () => {
  it('reads only for its own tab, and no more once unmounted', () => {
    const reads: string[] = []
    const Page = defineComponent({
      setup() {
        onTabActivated('stock', () => reads.push('stock'))
        return () => null
      },
    })
    const wrapper = mount(Page)
    activate('stocklog')
    activate('stock')
    expect(reads).toEqual(['stock'])
    wrapper.unmount()
    activate('stock')
    expect(reads).toEqual(['stock'])
  })
})
