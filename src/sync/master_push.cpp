/*
 * Sends the local master data upward and records the id pairs the service answers with.
 * master_push_body gathers categories not yet paired, every brand, unit and pay method, every live
 * product, and the tombstones; it fills the caller's tombstone list so that the same list sent can
 * later be forgotten. pushLocalMaster posts the body, drops the reported tombstones only when the
 * reply acknowledges them, and then stores each returned map through record_push_pairs. Nothing is
 * posted when every list is empty.
 */
#include "sync/master_push.h"

#include <cctype>
#include <limits>
#include <utility>
#include <vector>

#include "cloud/cloud_client.h"
#include "cloud/cloud_rows.h"
#include "db/master_map.h"
#include "sync/push_rows.h"

namespace orlu::sync {

namespace {

// Only categories without a pair are sent, while brands, units and pay methods are sent whole on
// every push.
std::vector<pushCat> unmapped_categories(db::Queryer& q) {
  return read_rows_or_empty(q,
                            "SELECT id, name, COALESCE(parent_id, 0), COALESCE(sort_order, 0) FROM product_category "
                            "WHERE id NOT IN (SELECT local_id FROM master_map WHERE table_name = 'product_category')",
                            [](const db::Row& r) {
                              return pushCat{r.get_int(0), r.get_text(1), r.get_int(2), r.get_int(3)};
                            });
}

std::vector<pushPayM> pay_methods(db::Queryer& q) {
  return read_rows_or_empty(
      q,
      "SELECT id, COALESCE(code, ''), name, COALESCE(sort_order, 0), COALESCE(status, 1), COALESCE(is_cash, 0) "
      "FROM pay_method",
      [](const db::Row& r) {
        return pushPayM{r.get_int(0), r.get_text(1), r.get_text(2), r.get_int(3), r.get_int(4), r.get_int(5)};
      });
}

std::vector<pushProd> live_products(db::Queryer& q) {
  // Soft-deleted products are left out. cloud_id is 0 for an unpaired product, and category and
  // brand go out as local ids.
  return read_rows_or_empty(
      q,
      "SELECT p.id, COALESCE((SELECT m.cloud_id FROM master_map m WHERE m.table_name = 'product' "
      "AND m.local_id = p.id LIMIT 1), 0), p.code, p.name, COALESCE(p.category_id, 0), COALESCE(p.brand_id, 0), "
      "COALESCE(p.unit, ''), COALESCE(p.spec, ''), COALESCE(p.barcode, ''), COALESCE(p.purchase_price, 0), "
      "COALESCE(p.sale_price, 0), COALESCE(p.status, 1), COALESCE(p.track_stock, 1), COALESCE(p.is_shared, 0), "
      "COALESCE(p.remark, ''), COALESCE(p.updated_at, '') "
      "FROM product p WHERE p.deleted_at IS NULL OR p.deleted_at = ''",
      [](const db::Row& r) {
        pushProd p;
        p.local_id = r.get_int(0);
        p.cloud_id = r.get_int(1);
        p.code = r.get_text(2);
        p.name = r.get_text(3);
        p.category_local_id = r.get_int(4);
        p.brand_local_id = r.get_int(5);
        p.unit = r.get_text(6);
        p.spec = r.get_text(7);
        p.barcode = r.get_text(8);
        p.cost_price = r.get_double(9);
        p.sale_price = r.get_double(10);
        p.status = r.get_int(11);
        p.track_stock = r.get_int(12);
        p.is_shared = r.get_int(13);
        p.remark = r.get_text(14);
        p.updated_at = r.get_text(15);
        return p;
      });
}

struct ReplyMap {
  const char* key;
  const char* table;
};
// Each reply map key is paired with the local table whose id pairs it carries; record_push_pairs
// walks all five.
constexpr ReplyMap kReplyMaps[] = {
    {"category_map", "product_category"}, {"brand_map", "product_brand"}, {"unit_map", "product_unit"},
    {"pay_method_map", "pay_method"},     {"product_map", "product"},
};

}  // namespace

// Parses a leading decimal integer: it skips leading whitespace, takes an optional sign and stops
// at the first non-digit. Examples: " 12x" gives 12 and "-5" gives -5. Overflow or no digits at
// all gives 0.
std::int64_t reply_key_id(std::string_view key) {
  std::size_t i = 0;
  while (i < key.size() && std::isspace(static_cast<unsigned char>(key[i]))) ++i;
  bool negative = false;
  if (i < key.size() && (key[i] == '+' || key[i] == '-')) negative = key[i++] == '-';
  std::int64_t value = 0;
  for (; i < key.size() && key[i] >= '0' && key[i] <= '9'; ++i) {
    int digit = key[i] - '0';
    if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) return 0;
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

// Each entry maps a local id, held as the object key text, to a cloud id. Pairs with either side
// below 1 are dropped, the rest are recorded in one mapRecords call, and the answer is how many
// were passed to it.
int record_reply_map(db::Queryer& q, const Json& entries, std::string_view table) {
  if (!entries.is_object()) return 0;
  std::vector<std::pair<std::int64_t, std::int64_t>> pairs;
  pairs.reserve(entries.size());
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    std::int64_t local_id = reply_key_id(it.key());
    std::int64_t cloud_id = cloud::jInt(it.value());
    if (local_id <= 0 || cloud_id <= 0) continue;
    pairs.emplace_back(cloud_id, local_id);
  }
  db::mapRecords(q, table, pairs);
  return static_cast<int>(pairs.size());
}

std::vector<pushDict> queryLocalDict(db::Queryer& q, std::string_view table_name) {
  std::string_view sql;
  if (table_name == "product_brand") {
    sql = "SELECT id, name, COALESCE(sort_order, 0) FROM product_brand";
  } else if (table_name == "product_unit") {
    sql = "SELECT id, name, COALESCE(sort_order, 0) FROM product_unit";
  } else {
    // Any other table answers an empty list.
    return {};
  }
  return read_rows_or_empty(q, sql, [](const db::Row& r) {
    return pushDict{r.get_int(0), r.get_text(1), r.get_int(2)};
  });
}

Json master_push_body(db::Queryer& q, std::string_view industry, std::vector<db::pushTombstone>& tombstones) {
  auto categories = unmapped_categories(q);
  auto brands = queryLocalDict(q, "product_brand");
  auto units = queryLocalDict(q, "product_unit");
  auto pays = pay_methods(q);
  auto products = live_products(q);
  // The tombstone list is filled before the emptiness check, so the caller's vector is overwritten
  // even when nothing is sent.
  tombstones = db::collectTombstones(q);
  if (categories.empty() && brands.empty() && units.empty() && pays.empty() && products.empty() && tombstones.empty()) {
    return nullptr;
  }
  // Stays null when there are no tombstones, like the empty lists that list_or_null gives.
  Json stones = nullptr;
  for (const auto& t : tombstones) stones.push_back({{"table", t.table}, {"cloud_id", t.cloud_id}});
  return {
      {"industry", industry},         {"categories", list_or_null(categories)}, {"brands", list_or_null(brands)},
      {"units", list_or_null(units)}, {"pay_methods", list_or_null(pays)},      {"products", list_or_null(products)},
      {"tombstones", stones}};
}

int record_push_pairs(db::Queryer& q, const Json& data) {
  if (!data.is_object()) return 0;
  int pairs = 0;
  // A reply without one of the map keys contributes 0 for that table.
  for (const auto& map : kReplyMaps) pairs += record_reply_map(q, cloud::row_value(data, map.key), map.table);
  return pairs;
}

Result<int> pushLocalMaster(db::Queryer& q, std::string_view industry, std::string_view token) {
  std::vector<db::pushTombstone> tombstones;
  Json body = master_push_body(q, industry, tombstones);
  // A null body means nothing to push, and no request is made.
  if (body.is_null()) return 0;
  auto data = post_push("/api/sync/master/push", body, token);
  // On a failed post nothing is recorded and the tombstones stay for the next push.
  if (!data) return std::unexpected(data.error());
  // Only the tombstones listed in this body are forgotten, so any collected after it remain for
  // the next push.
  if (!cloud::row_value(*data, "tombstones_accepted").is_null()) db::forget_reported_tombstones(q, tombstones);
  return record_push_pairs(q, *data);
}

}  // namespace orlu::sync
