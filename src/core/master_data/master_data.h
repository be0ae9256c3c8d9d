#pragma once
// What the master-data operations (categories, units, brands, pay methods,
// warehouses, partners) share: their fixed answers and the deletion of one
// row. The records a save or a deletion hands back are those of
// change_outcome.h; the transaction, query and row helpers those of db/.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/error.h"
#include "core/documents/change_outcome.h"
#include "db/database.h"
#include "db/tx_helpers.h"

namespace orlu::core {

inline constexpr const char* kAdded = "添加成功";
inline constexpr const char* kSaved = "保存成功";
inline constexpr const char* kDeleted = "已删除";

// A refusal of a deletion: when `sql`, given the row id as its one
// parameter (?1), yields a row, the deletion fails with `refusal`; a row in
// use is a conflict unless told otherwise.
struct DeleteGuard {
  std::string_view sql;
  const char* refusal;
  ErrorKind kind = ErrorKind::conflict;
};

// The table of a master row, and whether synchronisation reports its
// deletions to the cloud service (a tombstone).
struct MasterTable {
  std::string_view name;
  bool tombstone = false;
};

// Deletes one master row in one transaction: the guards in order (the first
// that holds ends it with its sentence and changes nothing), then the
// tombstone when the table has them, then the statements of `deletes`, each
// given the row id as its one parameter (?1); once committed, the event of
// the deleted row, whose warnings the result carries. Fails with the refusal
// or the database's error with nothing changed.
[[nodiscard]] Result<Committed> delete_master_row(db::Database& db, std::int64_t id,
                                                  std::initializer_list<DeleteGuard> guards, MasterTable table,
                                                  std::initializer_list<std::string_view> deletes);

}  // namespace orlu::core
