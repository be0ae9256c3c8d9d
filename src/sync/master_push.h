#pragma once
// The upward half of master-data synchronisation: the open book's
// categories, brands, units, pay methods and products, and the deletions the
// service still has to hear of, sent to "/api/sync/master/push"; the pairs of
// local and cloud ids of the reply go into the id map.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "db/master_tombstone.h"
#include "db/queryer.h"

namespace orlu::sync {

struct pushCat {
  std::int64_t local_id = 0;
  std::string name;
  std::int64_t parent_local_id = 0;
  std::int64_t sort_order = 0;
};
ORLU_JSON_FIELDS(pushCat, local_id, name, parent_local_id, sort_order)

// A brand or a unit.
struct pushDict {
  std::int64_t local_id = 0;
  std::string name;
  std::int64_t sort_order = 0;
};
ORLU_JSON_FIELDS(pushDict, local_id, name, sort_order)

struct pushPayM {
  std::int64_t local_id = 0;
  std::string code;
  std::string name;
  std::int64_t sort_order = 0;
  std::int64_t status = 1;
  std::int64_t is_cash = 0;
};
ORLU_JSON_FIELDS(pushPayM, local_id, code, name, sort_order, status, is_cash)

struct pushProd {
  std::int64_t local_id = 0;
  std::int64_t cloud_id = 0;
  std::string code;
  std::string name;
  std::int64_t category_local_id = 0;
  std::int64_t brand_local_id = 0;
  std::string unit;
  std::string spec;
  std::string barcode;
  double cost_price = 0;
  double sale_price = 0;
  std::int64_t status = 1;
  std::int64_t track_stock = 1;
  std::int64_t is_shared = 0;
  std::string remark;
  std::string updated_at;
};
ORLU_JSON_FIELDS(pushProd, local_id, cloud_id, code, name, category_local_id, brand_local_id, unit, spec, barcode,
                 cost_price, sale_price, status, track_stock, is_shared, remark, updated_at)

// Every row of "product_brand" or "product_unit" (the only tables it reads)
// as (id, name, sort order or 0), in the database's order; empty when the
// query fails or the table is another.
std::vector<pushDict> queryLocalDict(db::Queryer& q, std::string_view table_name);

// The request body of one push, or null when there is nothing to send:
// `industry`, then `categories` (those without a cloud id), `brands`,
// `units`, `pay_methods`, `products` (those not deleted) and `tombstones`,
// each list with no rows as null. `tombstones` receives the deletions sent.
Json master_push_body(db::Queryer& q, std::string_view industry, std::vector<db::pushTombstone>& tombstones);

// Records the id pairs of a push reply's `data` (category_map, brand_map,
// unit_map, pay_method_map, product_map: local id as decimal text -> cloud
// id) and answers how many were recorded. An entry counts only when both ids
// are above 0; the key is read like strtol (blanks, a sign, digits).
int record_push_pairs(db::Queryer& q, const Json& data);

// The key of a reply map read as strtol reads it: white space, an optional
// sign, the digits up to the first other character; 0 when it does not begin
// so or does not fit.
std::int64_t reply_key_id(std::string_view key);

// Records the pairs of one reply map (local id as decimal text -> cloud id)
// under `table` and answers how many were recorded; an entry counts only
// when both ids are above 0. A map that is not an object records nothing.
int record_reply_map(db::Queryer& q, const Json& entries, std::string_view table);

// One push with the login token. Nothing to send: 0 pairs, no request.
// Errors: the transport's ("网络连接失败，请检查网络") or the refusal's message.
// When the reply carries `tombstones_accepted`, the stored tombstones that
// were sent are removed; tombstones recorded meanwhile stay.
[[nodiscard]] Result<int> pushLocalMaster(db::Queryer& q, std::string_view industry, std::string_view token);

}  // namespace orlu::sync
