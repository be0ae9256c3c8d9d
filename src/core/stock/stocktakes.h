#pragma once
// Stocktakes ("盘点单"): the counted stock of listed products in one
// warehouse beside the stock the counter was shown. A save moves each line's
// difference (counted − shown) through the stock ledger at the line's cost,
// journalled as "adjust", and books batches, in one transaction; saving again
// first undoes the earlier save; deletion undoes it.
#include <cstdint>
#include <string>

#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "core/stock/stock_document_records.h"
#include "db/database.h"

namespace orlu::core {

// The stock of a product in a warehouse as a stocktake shows it.
struct PsiSystemStock {
  double quantity = 0;  // as the ledger rounds it
  double cost_price = 0;
};
ORLU_JSON_FIELDS(PsiSystemStock, quantity, cost_price)

// At most the 200 newest headers (lines and batches null), narrowed to a
// non-empty keyword in the number or the warehouse's name and to the
// operator's own stocktakes for the data scope "self".
[[nodiscard]] Result<std::vector<PsiStockAdjust>> list_stock_adjusts(db::Database& db, const std::string& keyword);
// One stocktake with its lines and batch allocations; "盘点单不存在".
[[nodiscard]] Result<PsiStockAdjust> get_stock_adjust(db::Database& db, std::int64_t id);
// "请添加盘点明细", "请选择仓库"; then, in one transaction, the earlier
// save undone (a re-save), the header, lines, stock movements, journal and
// batches. The record as saved.
[[nodiscard]] Result<PsiStockAdjust> save_stock_adjust(db::Database& db, PsiStockAdjust adjust);
// Undoes and deletes the stocktake, also done for an id that names none.
[[nodiscard]] Status delete_stock_adjust(db::Database& db, std::int64_t id);
// The stock and cost of the product in the warehouse, each 0 when there is
// no stock row.
[[nodiscard]] Result<PsiSystemStock> get_system_stock(db::Database& db, std::int64_t product_id,
                                                      std::int64_t warehouse_id);

// The message of a saved stocktake.
inline constexpr const char* kStockAdjustSaved = "盘点单保存成功";

}  // namespace orlu::core
