// Display texts of fund-flow rows.
import type { FundFlow } from '../../api/finance'
import { money } from '../../components/orders/lineArithmetic'
import { payMethodLabel, type PayMethodOption } from './payMethodOptions'

/** "其他收支·" + purpose for a fund record, "销售收款" for sales payments, else "采购付款". */
export function fundFlowSource(row: Pick<FundFlow, 'source' | 'biz_type' | 'purpose'>): string {
  if (row.source === 'partner' || row.biz_type === 'fund') return row.purpose ? '其他收支·' + row.purpose : '其他收支'
  return row.biz_type === 'sales' ? '销售收款' : '采购付款'
}

/** The header of "资金流水.csv". */
export const FUND_FLOW_CSV_HEADER = ['日期', '类型', '来源', '单号', '友商', '金额', '方式', '备注', '经手人']

/**
 * One line of "资金流水.csv": the amount with two decimals, its direction in
 * the type column (no sign and no currency mark, so that spreadsheets read a number).
 */
export function fundFlowCsvRow(row: FundFlow, options: PayMethodOption[]): string[] {
  return [
    row.flow_date,
    row.direction === 'in' ? '收入' : '支出',
    fundFlowSource(row),
    row.order_no,
    row.partner_name,
    money(row.amount),
    payMethodLabel(options, row.pay_method),
    row.remark,
    row.operator_name,
  ]
}
