// The main window's menu: the fixed entries of the core, the entries the open
// book's modules add, who may see which, and how they group on the rail.
import type { Component } from 'vue'
import {
  AlertOctagon,
  AlertTriangle,
  ArrowDownToLine,
  ArrowLeftRight,
  ArrowRightLeft,
  ArrowUpFromLine,
  BarChart3,
  Barcode,
  Bell,
  BellRing,
  BookOpen,
  Boxes,
  Briefcase,
  Calculator,
  CalendarClock,
  ClipboardCheck,
  ClipboardList,
  Columns,
  Cpu,
  CreditCard,
  Crown,
  Droplets,
  Eye,
  FileSignature,
  FileSpreadsheet,
  FileText,
  FolderOpen,
  Gift,
  Glasses,
  Grid3x3,
  HandCoins,
  Handshake,
  Layers,
  LayoutDashboard,
  ListChecks,
  Monitor,
  Network,
  Package,
  PackageCheck,
  PackagePlus,
  PieChart,
  ReceiptText,
  RefreshCw,
  Repeat,
  ScanBarcode,
  ScrollText,
  Search,
  ShieldCheck,
  Thermometer,
  TrendingUp,
  TriangleAlert,
  Truck,
  Unplug,
  Wallet,
  Warehouse,
  Wrench,
} from 'lucide-vue-next'

/** A menu entry as the back end hands out module menus. */
export interface ModuleMenuItem {
  key: string
  label: string
  icon: string
  group: string
  sort?: number
}

/** A menu entry as the window shows it. */
export interface ShellMenuItem {
  key: string
  label: string
  icon: Component
  group: string
}

/** One button of the rail: a stand-alone entry, or a group with its items. */
export interface RailEntry {
  /** Unique on the rail: the key of the entry's first item. */
  id: string
  /** Empty for a stand-alone entry. */
  group: string
  label: string
  icon: Component
  items: ShellMenuItem[]
}

/** The group module menus call "统计分析" is the core's "统计". */
const STATS_GROUP = '统计'
const MODULE_STATS_GROUP = '统计分析'

/** Module entries reached from the warehouse page rather than the menu. */
const HIDDEN_MODULE_KEYS = new Set(['wh_tree', 'wh_location_stock'])

export const STATIC_MENU: readonly ShellMenuItem[] = [
  { key: 'dashboard', label: '工作台', icon: LayoutDashboard, group: '' },
  { key: 'partner', label: '友商', icon: Handshake, group: '' },
  { key: 'pos', label: 'POS 收银', icon: Monitor, group: '业务' },
  { key: 'purchase', label: '采购入库', icon: ArrowDownToLine, group: '业务' },
  { key: 'sales', label: '销售出库', icon: ArrowUpFromLine, group: '业务' },
  { key: 'stock', label: '库存查询', icon: Boxes, group: '业务' },
  { key: 'adjust', label: '库存盘点', icon: ClipboardCheck, group: '业务' },
  { key: 'transfer', label: '仓库调拨', icon: ArrowLeftRight, group: '业务' },
  { key: 'stocklog', label: '库存流水', icon: ScrollText, group: STATS_GROUP },
  { key: 'account', label: '往来对账', icon: BookOpen, group: STATS_GROUP },
  { key: 'fundflow', label: '资金流水', icon: Wallet, group: STATS_GROUP },
  { key: 'report', label: '报表中心', icon: BarChart3, group: STATS_GROUP },
  { key: 'product', label: '商品管理', icon: Package, group: '档案' },
  { key: 'warehouse', label: '仓库管理', icon: Warehouse, group: '档案' },
  { key: 'paymethod', label: '支付方式', icon: CreditCard, group: '档案' },
  { key: 'vip', label: '会员管理', icon: Crown, group: '档案' },
]

/** Permission codes of a menu key: the entry shows when any one is granted. Keys without a row always show. */
export const MenuPermissionMap: Readonly<Record<string, readonly string[]>> = {
  partner: ['partner.view', 'partner.edit'],
  pos: ['pos.use'],
  purchase: ['purchase.create', 'purchase.edit', 'purchase.void'],
  sales: ['sales.create', 'sales.edit', 'sales.void'],
  stock: ['stock.view'],
  stocklog: ['stock.view'],
  adjust: ['stock.check'],
  transfer: ['stock.move'],
  account: ['report.view', 'payment.register', 'payment.refund'],
  fundflow: ['report.view', 'payment.register', 'payment.refund'],
  report: ['report.view'],
  product: ['product.view', 'product.edit', 'product.delete'],
  warehouse: ['stock.view', 'settings.manage'],
  paymethod: ['settings.manage', 'payment.register'],
  vip: ['vip.view', 'vip.view.full', 'vip.edit', 'vip.level.manage'],
  comm_rule: ['commission.rule'],
  comm_record: ['commission.record'],
  comm_settle: ['commission.settle'],
  batch_stock: ['batch.view'],
  batch_alert: ['batch.view'],
  batch_setting: ['batch.manage'],
}

/** Icons of module menu entries by the icon name the module gives. */
export const MenuIconMap: Readonly<Record<string, Component>> = {
  AlertOctagon,
  AlertTriangle,
  ArrowLeftRight,
  ArrowRightLeft,
  BarChart3,
  Barcode,
  Bell,
  BellRing,
  Boxes,
  Calculator,
  CalendarClock,
  ClipboardCheck,
  ClipboardList,
  Columns,
  Cpu,
  Droplets,
  Eye,
  FileSignature,
  FileSpreadsheet,
  FileText,
  Gift,
  Grid3x3,
  HandCoins,
  ListChecks,
  Network,
  Package,
  PackageCheck,
  PackagePlus,
  PieChart,
  ReceiptText,
  RefreshCw,
  Repeat,
  ScanBarcode,
  Search,
  ShieldCheck,
  Thermometer,
  TrendingUp,
  TriangleAlert,
  Truck,
  Unplug,
  Wrench,
}

/** Groups with a rail icon of their own; other groups take their first item's icon. */
export const GroupIconMap: Readonly<Record<string, Component>> = {
  业务: Briefcase,
  统计: BarChart3,
  档案: FolderOpen,
  仓储管理: Warehouse,
  批次效期: CalendarClock,
  验光配镜: Glasses,
  镜片库存: Layers,
  GSP质量管理: ShieldCheck,
}

export type PermissionTest = (codes: readonly string[]) => boolean

export function menuIcon(name: string): Component {
  return Object.hasOwn(MenuIconMap, name) ? MenuIconMap[name]! : Package
}

function visible(key: string, hasAny: PermissionTest): boolean {
  const codes = MenuPermissionMap[key]
  return codes === undefined || hasAny(codes)
}

function lastIndexOfGroup(items: readonly ShellMenuItem[], group: string): number {
  for (let i = items.length - 1; i >= 0; i--) if (items[i]!.group === group) return i
  return -1
}

/**
 * The window's menu: the static entries the member may see, with the module
 * entries merged in. A module entry of a static group (other than 统计) goes
 * right after that group's last shown entry; every other module entry goes,
 * in module order, before the first 统计 entry (at the end when none shows).
 * Module entries of 统计 come last among those, so that they sit right before
 * 库存流水 and the rail shows one 统计 entry whatever other modules add.
 */
export function mergeMenu(moduleMenus: readonly ModuleMenuItem[], hasAny: PermissionTest): ShellMenuItem[] {
  const staticGroups = new Set(STATIC_MENU.map((item) => item.group).filter((group) => group !== STATS_GROUP))
  const merged = STATIC_MENU.filter((item) => visible(item.key, hasAny))
  const elsewhere: ShellMenuItem[] = []
  const stats: ShellMenuItem[] = []

  for (const entry of moduleMenus) {
    if (HIDDEN_MODULE_KEYS.has(entry.key) || !visible(entry.key, hasAny)) continue
    const group = entry.group === MODULE_STATS_GROUP ? STATS_GROUP : entry.group
    const item: ShellMenuItem = { key: entry.key, label: entry.label, icon: menuIcon(entry.icon), group }
    const last = staticGroups.has(group) ? lastIndexOfGroup(merged, group) : -1
    if (last >= 0) merged.splice(last + 1, 0, item)
    else if (group === STATS_GROUP) stats.push(item)
    else elsewhere.push(item)
  }

  const firstStats = merged.findIndex((item) => item.group === STATS_GROUP)
  merged.splice(firstStats >= 0 ? firstStats : merged.length, 0, ...elsewhere, ...stats)
  return merged
}

/** Consecutive items of one group form one rail entry; items of group "" stand alone. */
export function railEntries(items: readonly ShellMenuItem[]): RailEntry[] {
  const entries: RailEntry[] = []
  for (const item of items) {
    const previous = entries[entries.length - 1]
    if (item.group !== '' && previous !== undefined && previous.group === item.group) {
      previous.items.push(item)
      continue
    }
    entries.push({
      id: item.key,
      group: item.group,
      label: item.group === '' ? item.label : item.group,
      icon: item.group !== '' && Object.hasOwn(GroupIconMap, item.group) ? GroupIconMap[item.group]! : item.icon,
      items: [item],
    })
  }
  return entries
}
