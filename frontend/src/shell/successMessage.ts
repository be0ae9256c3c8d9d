// Element Plus's success message for views of the first screen, which load
// none of Element Plus's scripts: imported when the first message shows.
import { ElMessage } from 'element-plus'

export function showSuccess(text: string): void {
  ElMessage.success(text)
}
