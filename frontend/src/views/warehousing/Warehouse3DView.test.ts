import { describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import Warehouse3DView from './Warehouse3DView.vue'
import type { PlanScene } from './planScene'

const scene: PlanScene = {
  blocks: [{ id: 1, label: 'A区', kind: 'zone', x: 20, y: 20, w: 440, h: 320 }],
  shelves: [
    {
      id: 2,
      label: '1号货架',
      x: 28,
      y: 28,
      w: 380,
      h: 260,
      levels: [{ id: 3, label: '01层', cells: [{ id: 4, label: 'B-001', productName: '', qty: 0, state: 'empty' }] }],
    },
  ],
  decors: [],
  marked: [],
  current: 0,
}

describe('Warehouse3DView without WebGL', () => {
  it.each([
    ['the page offers no WebGL context', () => null],
    [
      'asking for a context throws',
      () => {
        throw new Error('no context')
      },
    ],
  ])('says so and throws nothing when %s', async (_name, getContext) => {
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockImplementation(getContext as never)
    const wrapper = mount(Warehouse3DView, { props: { scene } })
    await flushPromises()
    expect(wrapper.get('[data-testid="plan3d-message"]').text()).toBe('当前环境不支持 WebGL，无法显示 3D 视图')
    expect(wrapper.get('[data-testid="plan3d"]').attributes('data-state')).toBe('unsupported')
    expect(wrapper.get('[data-testid="plan3d-canvas"]').attributes('style')).toContain('display: none')
    // A new scene and unmounting are quiet too.
    await wrapper.setProps({ scene: { ...scene, marked: [4], current: 4 } })
    expect(() => wrapper.unmount()).not.toThrow()
  })

  it('shows the message in the test page as it is (no WebGL there)', async () => {
    const wrapper = mount(Warehouse3DView, { props: { scene } })
    await flushPromises()
    expect(wrapper.find('[data-testid="plan3d-message"]').exists()).toBe(true)
    wrapper.unmount()
  })
})
