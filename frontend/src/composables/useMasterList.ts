// A master-data list page (pay methods, warehouses): the list or card view it
// keeps under `viewKey`, its list with the editor, and the rows the search
// words and "含停用" leave shown.
import { useListEditor, type ListEditorOptions } from './useListEditor'
import { useShownRows } from './useShownRows'
import { useViewMode } from './viewMode'

export function useMasterList<Row extends { id: number; status: number }, Draft = Row, Sent = Draft>(
  viewKey: string,
  options: ListEditorOptions<Row, Draft, Sent>,
  textsOf: (row: Row) => (string | null | undefined)[],
) {
  const { mode, choose: chooseView } = useViewMode(viewKey)
  const editor = useListEditor<Row, Draft, Sent>(options)
  return { mode, chooseView, ...editor, ...useShownRows(editor.rows, textsOf) }
}
