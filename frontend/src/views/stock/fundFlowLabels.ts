// Display texts of fund-flow rows.
import type { FundFlow } from '../../api/finance'

/** "其他收支·" + purpose for a fund record, "销售收款" for sales payments, else "采购付款". */
export function fundFlowSource(row: Pick<FundFlow, 'source' | 'biz_type' | 'purpose'>): string {
  if (row.source === 'partner' || row.biz_type === 'fund') return row.purpose ? '其他收支·' + row.purpose : '其他收支'
  return row.biz_type === 'sales' ? '销售收款' : '采购付款'
}
