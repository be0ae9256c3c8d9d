// Account-book records as the book operations give them (keys left out when empty).

export interface TenantEntry {
  id: number
  code: string
  name: string
  db_file: string
  industry_type: string
  created_at: string
  last_opened: string
  password_hash?: string
  owner_account_id?: number
  owner_nickname?: string
  claimed_at?: string
  encrypted?: boolean
  is_trial?: boolean
  missing?: boolean
}
