#pragma once
// What the pushes of master data and membership share: local rows read into
// records, lists sent as null when empty, and the post of a push body.
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "cloud/cloud_client.h"
#include "db/queryer.h"
#include "db/tx_helpers.h"

namespace orlu::sync {

// Every row `sql` reads, made into a record by `make`, in the database's
// order; empty when the query fails.
template <class Make>
auto read_rows_or_empty(db::Queryer& q, std::string_view sql, Make make)
    -> std::vector<std::invoke_result_t<Make&, const db::Row&>> {
  return db::read_rows(q, sql, std::move(make)).value_or(std::vector<std::invoke_result_t<Make&, const db::Row&>>{});
}

// The records as a JSON array, or null when there are none.
template <class T>
Json list_or_null(const std::vector<T>& rows) {
  if (rows.empty()) return nullptr;
  Json out = Json::array();
  for (const auto& r : rows) out.push_back(r);
  return out;
}

// Posts a push body to the service's `path`; the reply's data, or the
// transport's error or the service's message.
[[nodiscard]] inline Result<Json> post_push(std::string_view path, const Json& body, std::string_view token) {
  auto resp = cloud::authPost(cloud::cloud_url(path), body, token);
  if (!resp) return std::unexpected(resp.error());
  if (!resp->success) return std::unexpected(Error{resp->message});
  return std::move(resp->data);
}

}  // namespace orlu::sync
