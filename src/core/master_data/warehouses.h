#pragma once
// Warehouses: documents and stock rows refer to a warehouse by id, and one
// warehouse is the book's default.
#include <cstdint>
#include <string>

#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "core/master_data/master_data.h"
#include "db/database.h"

namespace orlu::core {

struct PsiWarehouse {
  std::int64_t id = 0;
  std::string name;
  std::string address;
  std::string manager;
  std::string remark;
  std::int64_t is_default = 0;  // 1: the book's default
  std::int64_t status = 0;      // 1 active, 0 disabled
};
ORLU_JSON_FIELDS(PsiWarehouse, id, name, address, manager, remark, is_default, status)

// Every warehouse, disabled ones included, the default first, then by id.
[[nodiscard]] Result<std::vector<PsiWarehouse>> list_warehouses(db::Database& db);
// In one transaction: `is_default` 1 clears the flag on every other
// warehouse; the first warehouse of a book becomes the default on its own; a
// new warehouse is stored active.
[[nodiscard]] Result<Saved<PsiWarehouse>> save_warehouse(db::Database& db, const PsiWarehouse& warehouse);
// Refused for the default warehouse, one holding stock, and one that any
// purchase order, sales order, stocktake or transfer names; its empty stock
// rows go with it.
[[nodiscard]] Result<Committed> delete_warehouse(db::Database& db, std::int64_t id);

}  // namespace orlu::core
