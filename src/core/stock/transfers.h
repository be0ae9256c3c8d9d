#pragma once
// Stock transfers ("调拨单"): goods moved from one warehouse to another. A
// save checks each line against the source's stock inside its transaction,
// moves it out of the source and into the target through the stock ledger at
// the line's cost (two journal rows "transfer" per line) and books batches;
// saving again first undoes the earlier save; deletion undoes it.
#include <cstdint>
#include <string>

#include <vector>

#include "base/error.h"
#include "core/stock/stock_document_records.h"
#include "db/database.h"

namespace orlu::core {

// At most the 200 newest headers (lines and batches null), narrowed to a
// non-empty keyword in the number or either warehouse's name and to the
// operator's own transfers for the data scope "self".
[[nodiscard]] Result<std::vector<PsiStockTransfer>> list_stock_transfers(db::Database& db, const std::string& keyword);
// One transfer with its lines and batch allocations; "调拨单不存在".
[[nodiscard]] Result<PsiStockTransfer> get_stock_transfer(db::Database& db, std::int64_t id);
// "请添加调拨商品", "请选择调出和调入仓库", "调出和调入仓库不能相同"; then,
// in one transaction, the earlier save undone (a re-save) and each line
// checked and moved; a line beyond the source's stock ends the save with
// "<name> 库存不足（当前x.xx，需要y.yy）" and nothing of it remains.
// The record as saved.
[[nodiscard]] Result<PsiStockTransfer> save_stock_transfer(db::Database& db, PsiStockTransfer transfer);
// Undoes and deletes the transfer (the target may go below zero), also done
// for an id that names none.
[[nodiscard]] Status delete_stock_transfer(db::Database& db, std::int64_t id);

// The message of a saved transfer.
inline constexpr const char* kStockTransferSaved = "调拨单保存成功";

}  // namespace orlu::core
