// The right-click menu of a page that lists what it read: "刷新" reads the
// page again and the export entry saves what it shows as a CSV file. The
// entries' test ids start with the page's.
import { usePageMenu, type MenuEntry } from '../components/common/contextMenu'

export function useRefreshExportMenu(
  testidPrefix: string,
  reload: () => unknown,
  exportCsv: () => void,
  exportLabel = '导出CSV',
) {
  const pageMenu = usePageMenu()
  const menuItems: MenuEntry[] = [
    { label: '刷新', action: () => void reload(), testid: testidPrefix + '-refresh' },
    { label: exportLabel, action: exportCsv, testid: testidPrefix + '-export' },
  ]
  return { ...pageMenu, menuItems }
}
