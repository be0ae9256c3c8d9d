import { call } from './bridge'
import { IndustryCallHelper } from './industry'

export const getThing = (id: number): Promise<unknown> => call('PsiGetThing', id)
export const saveThing = (thing: object): Promise<unknown> => IndustryCallHelper('SaveThing', thing)
export const dropThing = (id: number): Promise<unknown> => IndustryCallHelper('DropThing', { id })
