// The update check and the service's promotional banners.
import { call } from './bridge'
import type { PsiResult } from './psi'

export interface UpdateInfo {
  current: string
  latest: string
  notes: string
  pub_date: string
  url: string
  has_update: boolean
}

export interface Banner {
  id: number
  position: string
  title: string
  image_url: string
  link_url: string
  sort: number
}

export const checkUpdate = (): Promise<PsiResult<UpdateInfo>> => call<PsiResult<UpdateInfo>>('PsiCheckUpdate')

/** The banners of a screen position; an empty list when there are none or the service cannot be reached. */
export async function listBanners(position: string): Promise<Banner[]> {
  try {
    const answer = await call<PsiResult<Banner[]>>('PsiListBanners', position)
    return answer?.success && Array.isArray(answer.data) ? answer.data : []
  } catch {
    return []
  }
}
