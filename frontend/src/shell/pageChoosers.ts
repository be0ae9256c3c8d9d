// The choosers the browser version's page shows itself (see
// api/browserFiles.ts): a folder of the serving machine typed in, and a
// prompt whose button opens the browser's file chooser. One at a time: the
// request shown, answered through its `answer`.
import { shallowRef } from 'vue'
import type { InPageChoosers, PageChooser } from '../api/browserFiles'

export type PageChooserRequest =
  | { kind: 'folder'; chooser: PageChooser; answer: (typed: string | null) => void }
  | { kind: 'pick'; chooser: PageChooser; answer: (pick: boolean) => void }

/** The chooser the page shows now; null when none. */
export const pageChooser = shallowRef<PageChooserRequest | null>(null)

export const inPageChoosers: InPageChoosers = {
  askFolder: (chooser) =>
    new Promise((resolve) => {
      pageChooser.value = {
        kind: 'folder',
        chooser,
        // A typed folder keeps the dialog open until the serve has checked
        // it: refused, it comes back with the reason; taken, the call ends.
        answer: (typed) => {
          if (typed === null) pageChooser.value = null
          resolve(typed === null ? { cancelled: true } : { path: typed })
        },
      }
    }),
  askPick: (chooser) =>
    new Promise((resolve) => {
      pageChooser.value = {
        kind: 'pick',
        chooser,
        answer: (pick) => {
          pageChooser.value = null
          resolve(pick)
        },
      }
    }),
  done: () => {
    pageChooser.value = null
  },
}
