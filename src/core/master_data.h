#pragma once
// What the master-data operations (categories, units, brands, pay methods,
// warehouses, partners) share: their fixed answers, one write transaction
// per change, and existence tests.
#include <functional>
#include <initializer_list>
#include <string_view>

#include "base/error.h"
#include "base/psi_result.h"
#include "db/database.h"

namespace orlu::core {

inline constexpr const char* kAdded = "添加成功";
inline constexpr const char* kSaved = "保存成功";
inline constexpr const char* kDeleted = "已删除";

// Every row of `sql` as a JSON list, each made by `make(row)`; an empty
// table gives an empty list, a failed query the database's error.
template <class Make>
PsiResult list_rows(db::Queryer& q, std::string_view sql, Make make) {
  auto rows = q.Query(sql);
  if (!rows) return PsiResult::failure(rows.error());
  Json list = Json::array();
  for (const auto& row : *rows) list.push_back(make(row));
  return PsiResult::ok("", std::move(list));
}

// Runs `body` in one write transaction and commits it. The first error (of
// `body`, which may be a refusal with its fixed sentence, or of the commit)
// rolls everything back and is answered.
[[nodiscard]] Status in_transaction(db::Database& db, const std::function<Status(db::Tx&)>& body);

// Runs one statement; only its failure matters.
[[nodiscard]] Status run(db::Queryer& q, std::string_view sql, const db::Params& params = {});

// Whether the query yields a row.
[[nodiscard]] Result<bool> has_row(db::Queryer& q, std::string_view sql, const db::Params& params);

// Fails with `refusal` when the query yields a row (or with the database's
// error when it cannot be read).
[[nodiscard]] Status refuse_if_row(db::Queryer& q, std::string_view sql, const db::Params& params, const char* refusal);

// The first column of the first row as an integer, 0 when there is no row.
[[nodiscard]] Result<std::int64_t> query_int(db::Queryer& q, std::string_view sql, const db::Params& params = {});

// A refusal of a deletion: when `sql`, given the row id as its one
// parameter (?1), yields a row, the deletion answers `refusal`.
struct DeleteGuard {
  std::string_view sql;
  const char* refusal;
};

// Deletes one master row in one transaction: the guards in order (the first
// that holds ends it with its sentence and changes nothing), then the
// tombstone for `tombstone_table` when it is not empty, then the statements
// of `deletes`, each given the row id as its one parameter (?1). Answers
// "已删除", or the refusal, or the database's error with nothing changed.
[[nodiscard]] PsiResult delete_master_row(db::Database& db, std::int64_t id, std::initializer_list<DeleteGuard> guards,
                                          std::string_view tombstone_table,
                                          std::initializer_list<std::string_view> deletes);

}  // namespace orlu::core
