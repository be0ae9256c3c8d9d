// Matching a prescription's powers with the lenses in stock.
import { attempt } from '../../api/attempt'
import { matchLensByRx, type LensMatch, type LensMatchResult } from '../../api/eyewear'
import { failureText } from '../../api/psi'
import { useBusy } from '../../composables/useBusy'
import { matchPowers } from './rxTexts'

/** One eye's matching lenses as the match dialog shows them. */
export interface MatchSide {
  eye: 'od' | 'os'
  title: string
  list: LensMatch[]
  testid: string
}

/**
 * `matchStock` answers the lenses that match `rx`, or null after `tell` has
 * shown why there are none (an answer without data is a failure too);
 * `matching` stays on until `tell` is done. A match asked for while one runs
 * answers undefined.
 */
export function useLensMatch(tell: (text: string) => unknown) {
  const { busy: matching, whileBusy } = useBusy()
  const matchStock = (rx: Parameters<typeof matchPowers>[0]) =>
    whileBusy(async (): Promise<LensMatchResult | null> => {
      const got = await attempt(matchLensByRx, [matchPowers(rx)], '匹配失败')
      if (got.ok && got.answer.data) return got.answer.data
      await tell(got.ok ? failureText(got.answer, '匹配失败') : got.error)
      return null
    })
  return { matching, matchStock }
}
