// @vitest-environment node
import { describe, expect, it, vi } from 'vitest'
import type { Category, Product } from '../../api/masterData'
import { isSeparator, type MenuEntry, type MenuItem } from '../../components/common/contextMenu'
import { productPageMenu, productRowMenu } from './productMenu'

const category = (id: number, name: string, parent_id = 0): Category => ({ id, name, parent_id, sort_order: 0 })
const product = { id: 5, name: '冰红茶', status: 1, category_id: 2, category_name: '茶饮' } as Product
const lists = {
  categories: [category(2, '茶饮', 1), category(1, '饮料'), category(3, '零食')],
  units: [
    { id: 1, name: '瓶', sort_order: 0 },
    { id: 2, name: '箱', sort_order: 0 },
  ],
  brands: [{ id: 7, name: '青山', sort_order: 0 }],
}

const items = (entries: MenuEntry[]) => entries.filter((e): e is MenuItem => !isSeparator(e))
const entry = (entries: MenuEntry[], label: string) => items(entries).find((e) => e.label === label)!

function setup(p: Product = product) {
  const actions = { edit: vi.fn(), change: vi.fn(), remove: vi.fn() }
  return { actions, menu: productRowMenu(p, lists, actions) }
}

describe('productRowMenu', () => {
  it('lists the row actions in order', () => {
    expect(items(setup().menu).map((e) => e.label)).toEqual([
      '编辑',
      '设置分类',
      '设置单位',
      '设置品牌',
      '停用',
      '删除',
    ])
    expect(entry(setup({ ...product, status: 0 }).menu, '启用')).toBeTruthy()
  })

  it('offers the categories as a tree after "未分类"', () => {
    const labels = items(entry(setup().menu, '设置分类').children!).map((e) => e.label)
    expect(labels).toEqual(['未分类', '饮料', '\u3000└ 茶饮', '零食'])
  })

  it.each([
    ['设置分类', '零食', { category_id: 3, category_name: '零食' }],
    ['设置分类', '未分类', { category_id: 0, category_name: '' }],
    ['设置单位', '箱', { unit: '箱' }],
    ['设置品牌', '青山', { brand_id: 7, brand_name: '青山' }],
    ['设置品牌', '无品牌', { brand_id: 0, brand_name: '' }],
  ])('%s → %s saves the product with %o', (menu, label, change) => {
    const { actions, menu: entries } = setup()
    entry(entry(entries, menu).children!, label).action!()
    expect(actions.change).toHaveBeenCalledWith(product, change)
  })

  it('toggles the status and passes edit and delete on', () => {
    const { actions, menu } = setup()
    entry(menu, '停用').action!()
    expect(actions.change).toHaveBeenCalledWith(product, { status: 0 })
    entry(menu, '编辑').action!()
    entry(menu, '删除').action!()
    expect(actions.edit).toHaveBeenCalledWith(product)
    expect(actions.remove).toHaveBeenCalledWith(product)
  })
})

describe('productPageMenu', () => {
  it('offers the managers, import, export and the recycle bin', () => {
    const actions = { manage: vi.fn(), importCsv: vi.fn(), exportCsv: vi.fn(), recycleBin: vi.fn() }
    const menu = productPageMenu(actions)
    expect(items(menu).map((e) => e.label)).toEqual([
      '分类管理...',
      '单位管理...',
      '品牌管理...',
      '导入...',
      '导出',
      '回收站...',
    ])
    entry(menu, '单位管理...').action!()
    expect(actions.manage).toHaveBeenCalledWith('unit')
  })
})
