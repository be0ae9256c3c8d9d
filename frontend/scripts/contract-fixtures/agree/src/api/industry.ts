import { call } from './bridge'

export const IndustryCallHelper = <T = unknown>(action: string, params: object = {}): Promise<T> =>
  call<T>('PsiIndustryCall', action, JSON.stringify(params))
