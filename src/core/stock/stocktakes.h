#pragma once
// Stocktakes ("盘点单"): the counted stock of listed products in one
// warehouse beside the stock the counter was shown. A save moves each line's
// difference (counted − shown) through the stock ledger at the line's cost,
// journalled as "adjust", and books batches, in one transaction; saving again
// first undoes the earlier save; deletion undoes it.
#include <cstdint>
#include <string>

#include "base/psi_result.h"
#include "core/stock/stock_document_records.h"
#include "db/database.h"

namespace orlu::core {

// At most the 200 newest headers (lines and batches null), narrowed to a
// non-empty keyword in the number or the warehouse's name and to the
// operator's own stocktakes for the data scope "self".
PsiResult PsiListStockAdjusts(db::Database& db, const std::string& keyword);
// One stocktake with its lines and batch allocations; "盘点单不存在".
PsiResult PsiGetStockAdjust(db::Database& db, std::int64_t id);
// "请添加盘点明细", "请选择仓库"; then, in one transaction, the earlier
// save undone (a re-save), the header, lines, stock movements, journal and
// batches. "盘点单保存成功" with the record as saved.
PsiResult PsiSaveStockAdjust(db::Database& db, PsiStockAdjust adjust);
// Undoes and deletes the stocktake; "已删除", also for an id that names none.
PsiResult PsiDeleteStockAdjust(db::Database& db, std::int64_t id);
// The stock and cost of the product in the warehouse, {quantity, cost_price},
// each 0 when there is no stock row.
PsiResult PsiGetSystemStock(db::Database& db, std::int64_t product_id, std::int64_t warehouse_id);

}  // namespace orlu::core
