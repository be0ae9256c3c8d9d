// The warning box of the lens and stock-alert pages.
import { ElMessageBox } from 'element-plus'

/** Shows `text` in a warning box titled 提示; closes quietly. */
export const warnText = (text: string) => ElMessageBox.alert(text, '提示', { type: 'warning' }).catch(() => undefined)
