// What a name-or-new picker offers for the text typed into it.
import type { NamedOption } from './pickerTypes'

/** Marks the value of the entry that takes the typed text as a new name. */
export const NEW_NAME_PREFIX = '\u0000new:'

export const newEntryLabel = (name: string): string => '新建「' + name + '」'

export interface NameChoices {
  /** Records whose names hold the text: the exact name, then names starting with it, then the rest. */
  existing: NamedOption[]
  /** The trimmed text when no record has exactly that name, else ''. */
  fresh: string
}

export function nameChoices(options: readonly NamedOption[], typed: string): NameChoices {
  const text = typed.trim()
  if (text === '') return { existing: [...options], fresh: '' }
  const wanted = text.toLowerCase()
  const rank = (o: NamedOption) => {
    const name = o.name.toLowerCase()
    if (name === wanted) return 0
    return name.startsWith(wanted) ? 1 : 2
  }
  const existing = options
    .filter((o) => o.name.toLowerCase().includes(wanted))
    .map((o, at) => ({ o, at, rank: rank(o) }))
    .sort((a, b) => a.rank - b.rank || a.at - b.at)
    .map((x) => x.o)
  return { existing, fresh: options.some((o) => o.name === text) ? '' : text }
}
