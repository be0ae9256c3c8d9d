#pragma once
// Rows read as records: a row as a JSON object keyed by column name, and a
// query's rows as records whose keys are the column names.
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "db/queryer.h"

namespace orlu::db {

// A result row as a JSON object keyed by column name (NULL as null).
Json row_json(const Row& row);

// Every row of the query as a record whose keys are the column names.
template <class T>
Result<std::vector<T>> query_records(Queryer& q, const std::string& sql, const Params& params) {
  auto rows = q.Query(sql, params);
  if (!rows) return std::unexpected(rows.error());
  std::vector<T> records;
  records.reserve(rows->size());
  for (const auto& row : *rows) records.push_back(row_json(row).get<T>());
  return records;
}

}  // namespace orlu::db
