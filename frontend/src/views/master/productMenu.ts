// The context menus of the product page: one per product row and one for the page.
import type { Category, NamedSorted, Product } from '../../api/masterData'
import type { MenuEntry } from '../../components/common/contextMenu'
import { categoryTree } from './categoryTree'

/** What the menus do; `change` saves the product at once with the changed fields. */
export interface ProductMenuActions {
  edit: (product: Product) => void
  change: (product: Product, change: Partial<Product>) => void
  remove: (product: Product) => void
  /** Offers the product in the own marketplace shop. */
  publish?: (product: Product) => void
}

export interface ProductLists {
  categories: Category[]
  units: NamedSorted[]
  brands: NamedSorted[]
}

/**
 * "编辑", the submenus that set the category, unit or brand ("未分类" and
 * "无品牌" clear it), "停用"/"启用" and "删除". A cleared category or brand
 * also sends an empty name, so that saving does not look the old one up again.
 */
export function productRowMenu(product: Product, lists: ProductLists, actions: ProductMenuActions): MenuEntry[] {
  const set = (change: Partial<Product>) => () => actions.change(product, change)
  return [
    { label: '编辑', action: () => actions.edit(product), testid: 'product-menu-edit' },
    {
      label: '设置分类',
      testid: 'product-menu-category',
      children: [
        { label: '未分类', action: set({ category_id: 0, category_name: '' }) },
        ...categoryTree(lists.categories).map((row) => ({
          label: row.label,
          action: set({ category_id: row.category.id, category_name: row.category.name }),
        })),
      ],
    },
    {
      label: '设置单位',
      testid: 'product-menu-unit',
      disabled: lists.units.length === 0,
      children: lists.units.map((u) => ({ label: u.name, action: set({ unit: u.name }) })),
    },
    {
      label: '设置品牌',
      testid: 'product-menu-brand',
      children: [
        { label: '无品牌', action: set({ brand_id: 0, brand_name: '' }) },
        ...lists.brands.map((b) => ({ label: b.name, action: set({ brand_id: b.id, brand_name: b.name }) })),
      ],
    },
    ...(actions.publish
      ? [
          { separator: true } as const,
          { label: '上线到友商商城', action: () => actions.publish?.(product), testid: 'product-menu-publish' },
        ]
      : []),
    { separator: true },
    {
      label: product.status === 1 ? '停用' : '启用',
      action: set({ status: product.status === 1 ? 0 : 1 }),
      testid: 'product-menu-toggle',
    },
    { label: '删除', action: () => actions.remove(product), testid: 'product-menu-delete' },
  ]
}

export interface ProductPageActions {
  manage: (kind: 'category' | 'unit' | 'brand') => void
  importCsv: () => void
  exportCsv: () => void
  recycleBin: () => void
}

/** The page menu: the three managers, import, export and the recycle bin. */
export function productPageMenu(actions: ProductPageActions): MenuEntry[] {
  return [
    { label: '分类管理...', action: () => actions.manage('category') },
    { label: '单位管理...', action: () => actions.manage('unit') },
    { label: '品牌管理...', action: () => actions.manage('brand') },
    { separator: true },
    { label: '导入...', action: actions.importCsv },
    { label: '导出', action: actions.exportCsv },
    { separator: true },
    { label: '回收站...', action: actions.recycleBin, testid: 'product-menu-recycle' },
  ]
}
