import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import * as masterData from '../api/masterData'
import * as warehousing from '../api/warehousing'
import { refuseUnexpected, stub } from '../testing/mockApi'
import { TAB_ACTIVATED_EVENT } from '../shell/context'
import { openPageForWarehouse } from '../views/warehousing/warehouseHandoff'
import { useLocationTree } from './useLocationTree'
import { useWarehouseChoice, type WarehouseChoice } from './useWarehouseChoice'

vi.mock('../api/masterData')
vi.mock('../api/warehousing')

const KEY = 'wh_location_stock'
const warehouse = (id: number, name: string) => ({ id, name }) as masterData.Warehouse

let wrapper: VueWrapper | undefined
let choice: WarehouseChoice
const loads: number[] = []

beforeEach(() => {
  vi.resetAllMocks()
  refuseUnexpected(masterData)
  refuseUnexpected(warehousing)
  loads.length = 0
})
afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
})

// With `tree`, a page that only shows the location tree of the warehouse.
const Page = defineComponent({
  props: { tree: Boolean },
  setup(props) {
    if (props.tree) {
      choice = useWarehouseChoice(KEY)
      useLocationTree(choice.warehouseId)
    } else {
      choice = useWarehouseChoice(KEY, async () => {
        loads.push(choice.warehouseId.value)
      })
    }
    return () => h('div')
  },
})

async function mountChoice(answer: masterData.Warehouse[] | null | string) {
  stub(masterData.listWarehouses, () =>
    typeof answer === 'string' ? { success: false, message: answer } : { success: true, message: '', data: answer },
  )
  wrapper?.unmount()
  wrapper = mount(Page)
  await flushPromises()
}

describe('the warehouse choice of a warehousing page', () => {
  it.each([
    ['no warehouse asked for', 0, 1],
    ['the warehouse asked for', 2, 2],
    ['an unknown warehouse asked for', 9, 1],
  ])('starts with %s', async (_, wanted, chosen) => {
    // Asked for before the page exists: the page takes it once mounted.
    if (wanted) openPageForWarehouse(KEY, wanted)
    await mountChoice([warehouse(1, '默认仓库'), warehouse(2, '二号仓')])
    expect(choice.warehouseId.value).toBe(chosen)
    expect(loads).toEqual([chosen])
  })

  it('switches when asked again, ignores unknown warehouses and reloads when its tab comes up', async () => {
    await mountChoice([warehouse(1, '默认仓库'), warehouse(2, '二号仓')])
    openPageForWarehouse(KEY, 2)
    openPageForWarehouse(KEY, 9)
    openPageForWarehouse('wh_tree', 1)
    await flushPromises()
    expect(choice.warehouseId.value).toBe(2)
    window.dispatchEvent(new CustomEvent(TAB_ACTIVATED_EVENT, { detail: 'wh_batch' }))
    window.dispatchEvent(new CustomEvent(TAB_ACTIVATED_EVENT, { detail: KEY }))
    await flushPromises()
    expect(loads).toEqual([1, 2, 2])
  })

  it('loads nothing without warehouses and tells a failed read', async () => {
    await mountChoice(null)
    expect(choice.warehouseId.value).toBe(0)
    expect(choice.loaded.value).toBe(true)
    window.dispatchEvent(new CustomEvent(TAB_ACTIVATED_EVENT, { detail: KEY }))
    await flushPromises()
    expect(loads).toEqual([])

    await mountChoice('数据库已锁定')
    expect(choice.error.value).toBe('数据库已锁定')
    expect(choice.warehouseId.value).toBe(0)
  })

  it('leaves a location tree to follow the choice by itself: one read per warehouse chosen', async () => {
    const trees: number[] = []
    stub(warehousing.listLocationTree, (id: number) => {
      trees.push(id)
      return { success: true, message: '', data: [] }
    })
    stub(masterData.listWarehouses, () => ({
      success: true,
      message: '',
      data: [warehouse(1, '默认仓库'), warehouse(2, '二号仓')],
    }))
    wrapper = mount(Page, { props: { tree: true } })
    await flushPromises()
    openPageForWarehouse(KEY, 2)
    window.dispatchEvent(new CustomEvent(TAB_ACTIVATED_EVENT, { detail: KEY }))
    await flushPromises()
    expect(trees).toEqual([1, 2])
  })
})
