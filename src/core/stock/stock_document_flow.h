#pragma once
// What stocktakes and transfers share. Both take effect when they are saved:
// a save moves stock through the stock ledger, journals each movement under
// the document's kind ("adjust", "transfer") and books batches through the
// batch hooks, all in one transaction; saving again first undoes the earlier
// save, and deletion undoes it.
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "core/orders/order_allocation.h"
#include "db/database.h"

namespace orlu::core::stock_flow {

// Refuses a line that names no product: "请选择商品" for id 0, "商品不存在"
// for an id no product row (live or in the recycle bin) has.
[[nodiscard]] Status check_product(db::Queryer& tx, std::int64_t product_id);

// Writes the header update of a re-save (`sql` with `params`); a document
// that is not there answers `missing` instead of rewriting lines under an id
// no list shows.
[[nodiscard]] Status update_header(db::Queryer& tx, std::string_view sql, const db::Params& params,
                                   const char* missing);

// Undoes the document's stock and journal ("adjust"/"transfer", id), then its
// batch movements ("回滚批次失败：" + error).
[[nodiscard]] Status undo_document(db::Queryer& tx, std::string_view biz_type, std::int64_t id);

// One movement: `movement` base units (signed) of the product in the
// warehouse at `cost` through the ledger, then its journal row with
// `direction` (1 in, -1 out) and `journal_quantity`, rounded as the ledger
// rounds quantities.
[[nodiscard]] Status book_movement(db::Queryer& tx, std::string_view biz_type, std::int64_t id, std::int64_t product_id,
                                   std::int64_t warehouse_id, double movement, int direction, double journal_quantity,
                                   double cost);

// Replaces the document's batch allocations ("保存批次分配失败：" + error).
[[nodiscard]] Status save_allocations(db::Queryer& tx, std::string_view biz_type, std::int64_t id,
                                      const std::vector<OrderAllocation>& batches);

// The fixed names of one kind of stock document.
struct DocumentTables {
  std::string_view biz_type;
  std::string_view header;
  std::string_view lines;
  std::string_view link;  // the line column naming the header
};
inline constexpr DocumentTables kAdjustTables{"adjust", "stock_adjust", "stock_adjust_item", "adjust_id"};
inline constexpr DocumentTables kTransferTables{"transfer", "stock_transfer", "stock_transfer_item", "transfer_id"};

// The deletion's transaction: the document undone, its allocation rows, lines,
// header and any journal rows left deleted. An id that names no document
// changes nothing.
[[nodiscard]] Status delete_document(db::Database& db, const DocumentTables& tables, std::int64_t id);

}  // namespace orlu::core::stock_flow
