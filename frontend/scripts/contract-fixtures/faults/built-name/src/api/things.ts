import { call } from './bridge'
import { IndustryCallHelper } from './industry'

const which = 'Thing'
export const getThing = (id: number): Promise<unknown> => call('PsiGet' + which, id)
export const saveThing = (thing: object): Promise<unknown> => IndustryCallHelper(`Save${which}`, thing)
