// The context menus of the partner page: one per partner and one for the list's background.
import { Check } from 'lucide-vue-next'
import type { PartnerType, PartnerWithTypes } from '../../api/masterData'
import type { MenuEntry } from '../../components/common/contextMenu'
import { orderedTypes } from './partnerGroups'

/** The partner's types with `typeId` added, or removed when it has it. */
export function toggledTypeIds(current: readonly number[] | null, typeId: number): number[] {
  const ids = current ?? []
  return ids.includes(typeId) ? ids.filter((id) => id !== typeId) : [...ids, typeId]
}

export interface PartnerMenuActions {
  edit: (p: PartnerWithTypes) => void
  /** Sets the partner's types to exactly these. */
  setTypes: (p: PartnerWithTypes, typeIds: number[]) => void
  quickAddType: () => void
  manageTypes: () => void
  fund: (p: PartnerWithTypes, direction: 'in' | 'out') => void
  copyPhone: (p: PartnerWithTypes) => void
  /** Shares the partner's open receivables and payables; no entry without it. */
  shareStatement?: (p: PartnerWithTypes) => void
  toggleStatus: (p: PartnerWithTypes) => void
  remove: (p: PartnerWithTypes) => void
  /** Sends the partner to the Pellan contacts application. */
  syncCrm?: (p: PartnerWithTypes) => void
}

/**
 * "转移到分类" sets exactly the chosen type (the partner's only type is
 * disabled); "设置类型（可多选）" adds or removes one type, the partner's
 * types marked with a check.
 */
export function partnerMenu(p: PartnerWithTypes, types: PartnerType[], actions: PartnerMenuActions): MenuEntry[] {
  const ids = p.type_ids ?? []
  const ordered = orderedTypes(types)
  return [
    { label: '编辑', action: () => actions.edit(p), testid: 'partner-menu-edit' },
    {
      label: '转移到分类',
      testid: 'partner-menu-move',
      disabled: ordered.length === 0,
      children: ordered.map((t) => ({
        label: t.name,
        disabled: ids.length === 1 && ids[0] === t.id,
        action: () => actions.setTypes(p, [t.id]),
      })),
    },
    {
      label: '设置类型（可多选）',
      testid: 'partner-menu-types',
      disabled: ordered.length === 0,
      children: ordered.map((t) => ({
        label: t.name,
        icon: ids.includes(t.id) ? Check : undefined,
        action: () => actions.setTypes(p, toggledTypeIds(ids, t.id)),
      })),
    },
    { label: '新增分类...', action: actions.quickAddType, testid: 'partner-menu-quick-type' },
    { label: '类型管理...', action: actions.manageTypes },
    { separator: true },
    { label: '收款（其他收支）...', action: () => actions.fund(p, 'in'), testid: 'partner-menu-fund-in' },
    { label: '付款（其他收支）...', action: () => actions.fund(p, 'out'), testid: 'partner-menu-fund-out' },
    { label: '复制电话', disabled: !p.phone, action: () => actions.copyPhone(p) },
    ...(actions.shareStatement
      ? [{ label: '分享对账单...', action: () => actions.shareStatement?.(p), testid: 'partner-menu-statement' }]
      : []),
    ...(actions.syncCrm
      ? [{ label: '同步到 Pellan', action: () => actions.syncCrm?.(p), testid: 'partner-menu-crm' }]
      : []),
    { separator: true },
    { label: p.status === 1 ? '停用' : '启用', action: () => actions.toggleStatus(p), testid: 'partner-menu-toggle' },
    { label: '删除', action: () => actions.remove(p), testid: 'partner-menu-delete' },
  ]
}

export interface PartnerListActions {
  refresh: () => void
  create: () => void
  quickAddType: () => void
  manageTypes: () => void
  importCsv: () => void
  exportCsv: () => void
}

/** The menu of the list's background. */
export function partnerListMenu(actions: PartnerListActions): MenuEntry[] {
  return [
    { label: '刷新', action: actions.refresh },
    { label: '新增友商', action: actions.create, testid: 'partner-menu-new' },
    { separator: true },
    { label: '新增分类...', action: actions.quickAddType, testid: 'partner-menu-quick-type' },
    { label: '类型管理...', action: actions.manageTypes },
    { separator: true },
    { label: '导入...', action: actions.importCsv },
    { label: '导出', action: actions.exportCsv },
  ]
}
