// The places where further member screens plug into the member page.
import { defineAsyncComponent, markRaw, type Component } from 'vue'

/** Who may open a tab: `has` tests one permission code of the signed-in member. */
export interface VipTab {
  key: string
  label: string
  /** The code the tab needs; none = everyone who sees the page. */
  perm?: string
  /** Runs before the tab opens; false keeps the current tab. */
  beforeOpen?: () => Promise<boolean>
  /** The tab's body; the page draws its own tabs ("members", "levels"). */
  component?: Component
}

/** The page's tabs in order; further tabs are appended here. */
export const vipTabs: VipTab[] = [
  { key: 'members', label: '会员档案' },
  { key: 'levels', label: '等级 / 积分', perm: 'vip.level.manage' },
]

/**
 * The member wallet panel, opened from the row action "储值/积分" and the row
 * menu's "储值 / 积分" (both shown with "vip.edit" once a panel is set).
 * Props: `member` (the list row); emits `close`, and `changed` when the
 * member list should reload.
 */
export const memberWalletPanel: { component: Component | null; beforeOpen?: () => Promise<boolean> } = {
  component: null,
}

/**
 * The eyewear sections at the end of the member detail (eyewear books only).
 * Props: `member` (the detail's member record).
 */
export const memberEyewearSections: { component: Component | null } = {
  component: markRaw(defineAsyncComponent(() => import('../eyewear/MemberEyewearBlock.vue'))),
}
