// The places where further member screens plug into the member page.
import { defineAsyncComponent, markRaw, type Component } from 'vue'
import ComplianceDialog from './ComplianceDialog.vue'
import MemberWalletPanel from './MemberWalletPanel.vue'
import StoredCardTab from './StoredCardTab.vue'
import { ensureCompliance } from './compliance'

/** Who may open a tab: `has` tests one permission code of the signed-in member. */
export interface VipTab {
  key: string
  label: string
  /** The code the tab needs; none = everyone who sees the page. */
  perm?: string
  /** Runs before the tab opens; false keeps the current tab. */
  beforeOpen?: () => Promise<boolean>
  /** The tab's body (it may emit `failed` with a message for the page's message line); the page draws its own tabs ("members", "levels"). */
  component?: Component
}

/** The page's tabs in order; further tabs are appended here. */
export const vipTabs: VipTab[] = [
  { key: 'members', label: '会员档案' },
  { key: 'levels', label: '等级 / 积分', perm: 'vip.level.manage' },
  { key: 'cards', label: '储值卡', perm: 'vip.edit', beforeOpen: ensureCompliance, component: markRaw(StoredCardTab) },
]

/**
 * The member wallet panel, opened from the row action "储值/积分" and the row
 * menu's "储值 / 积分" (both shown with "vip.edit" once a panel is set).
 * Props: `member` (the list row); emits `close`, and `changed` when the
 * member list should reload.
 */
export const memberWalletPanel: { component: Component | null; beforeOpen?: () => Promise<boolean> } = {
  component: markRaw(MemberWalletPanel),
  beforeOpen: ensureCompliance,
}

/** Dialogs that live as long as the page and that its tabs and panels open (the stored-value compliance notice). */
export const vipPageDialogs: Component[] = [markRaw(ComplianceDialog)]

/**
 * The eyewear sections at the end of the member detail (eyewear books only).
 * Props: `member` (the detail's member record).
 */
export const memberEyewearSections: { component: Component | null } = {
  component: markRaw(defineAsyncComponent(() => import('../eyewear/MemberEyewearBlock.vue'))),
}
