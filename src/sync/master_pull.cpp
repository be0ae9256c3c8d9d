/*
 * Merges the service's categories, brands, units, pay methods and products into the local book.
 * fetchTable reads one table's rows, and a merge function pairs each cloud row with a local row
 * through the id map (mapGetLocal and mapRecord). A paired row is updated, an unpaired row is
 * matched by name, code or barcode or else inserted, and a row the cloud marks deleted removes or
 * soft-deletes its local partner. pullMasterMapped runs products last, because a product's
 * category_id and brand_id are translated through pairs that the earlier tables made in the same
 * pull.
 */
#include "sync/master_pull.h"

#include <fmt/format.h>

#include <optional>
#include <utility>

#include "base/clock.h"
#include "base/text.h"
#include "cloud/cloud_client.h"
#include "cloud/cloud_rows.h"
#include "db/database.h"
#include "db/master_map.h"
#include "db/tx_helpers.h"

namespace orlu::sync {

namespace {

using cloud::jFloat;
using cloud::jInt;
using cloud::row_text;

// A row counts as live when deleted_at is NULL or an empty string, so both forms of "not deleted"
// are accepted.
constexpr std::string_view kLive = "(deleted_at IS NULL OR deleted_at = '')";

// The statements of one small table; SQL texts are fixed per table.
struct DictSql {
  std::string_view table;
  // Used only for an unpaired cloud row, to pair it with an existing local row of the same name
  // instead of inserting a duplicate.
  std::string_view by_name;
  std::string_view update;  // name, sort_order, id
  std::string_view insert;  // name, sort_order
};
// New categories go in at the root (parent 0); merge_categories sets their parent afterwards in
// its second pass.
constexpr DictSql kCategorySql{"product_category", "SELECT id FROM product_category WHERE name=? LIMIT 1",
                               "UPDATE product_category SET name=?, sort_order=? WHERE id=?",
                               "INSERT INTO product_category (name, parent_id, sort_order) VALUES (?, 0, ?)"};
constexpr DictSql kBrandSql{"product_brand", "SELECT id FROM product_brand WHERE name=? LIMIT 1",
                            "UPDATE product_brand SET name=?, sort_order=? WHERE id=?",
                            "INSERT INTO product_brand (name, sort_order) VALUES (?, ?)"};
constexpr DictSql kUnitSql{"product_unit", "SELECT id FROM product_unit WHERE name=? LIMIT 1",
                           "UPDATE product_unit SET name=?, sort_order=? WHERE id=?",
                           "INSERT INTO product_unit (name, sort_order) VALUES (?, ?)"};

// Answers only for the three tables above, so "pay_method" or any other name gets nullptr;
// merge_dict compares the pointer it gets back by address.
const DictSql* dict_sql(std::string_view table_name) {
  for (const DictSql* s : {&kCategorySql, &kBrandSql, &kUnitSql}) {
    if (s->table == table_name) return s;
  }
  return nullptr;
}

}  // namespace

std::optional<std::int64_t> found_id(db::Queryer& q, std::string_view sql, const db::Params& params) {
  // A failed query (`!row`) and an empty result (`!*row`) are both treated as "not found".
  auto row = q.QueryRow(sql, params);
  if (!row || !*row) return std::nullopt;
  std::int64_t id = (*row)->get_int(0);
  if (id < 1) return std::nullopt;
  return id;
}

// A failed statement counts as no change, so failures never raise a merge's count.
bool changed_row(const Result<db::ExecResult>& r) { return r && r->rows_affected > 0; }

bool match_or_insert(db::Queryer& q, std::string_view table, std::int64_t cloud_id, std::optional<std::int64_t> match,
                     std::string_view insert_sql, const db::Params& insert_params) {
  // When a match exists, `table` itself is not written; only the id map gains the pair.
  // `insert_params` are bound only on the insert path.
  if (match) {
    db::mapRecord(q, table, cloud_id, *match);
    return true;
  }
  auto ins = q.Exec(insert_sql, insert_params);
  if (!ins) return false;
  // The new local id comes from last_insert_id, so the insert must be the last statement run on
  // `q` before this line.
  db::mapRecord(q, table, cloud_id, ins->last_insert_id);
  return true;
}

bool cloud_row_newer(db::Queryer& q, std::string_view local_time_sql, std::int64_t local_id,
                     std::string_view cloud_updated_at) {
  auto current = q.QueryRow(local_time_sql, {local_id});
  // A paired row that no longer exists locally takes nothing.
  if (!current || !*current) return false;
  // This compares the normTime texts as strings. An equal time answers false, so a row pulled
  // again unchanged is not rewritten.
  return cloud::normTime(cloud_updated_at) > cloud::normTime((*current)->get_text(0));
}

namespace {

// The common rules of categories (first pass), brands and units.
int merge_named_rows(db::Queryer& q, const DictSql& sql, const Json& rows) {
  // Rows without an id or a trimmed name are skipped. For a deleted cloud row, only a paired local
  // row is removed; an unpaired one adds nothing. A paired row takes the cloud's name and
  // sort_order whatever its local state (the cloud wins), and it is counted only when a row
  // actually changed.
  if (!rows.is_array()) return 0;
  int count = 0;
  for (const auto& row : rows) {
    std::int64_t cloud_id = jInt(row, "id");
    std::string name = trim_space(row_text(row, "name"));
    if (cloud_id == 0 || name.empty()) continue;
    auto local = db::mapGetLocal(q, sql.table, cloud_id);
    if (cloud::cloudDeleted(row)) {
      if (local) applyLocalDictDelete(q, sql.table, *local);
      continue;
    }
    std::int64_t sort_order = jInt(row, "sort_order");
    if (local) {
      if (changed_row(q.Exec(sql.update, {name, sort_order, *local}))) ++count;
      continue;
    }
    if (match_or_insert(q, sql.table, cloud_id, found_id(q, sql.by_name, {name}), sql.insert, {name, sort_order})) {
      ++count;
    }
  }
  return count;
}

// Whether `ancestor` is `node` or above it in the local category tree.
bool category_at_or_above(db::Queryer& q, std::int64_t ancestor, std::int64_t node) {
  // The walk is bounded: a tree already looped by other means ends it too.
  for (int step = 0; step < 10000 && node > 0; ++step) {
    // Walks up from `node` through parent_id. Example tree: 3's parent is 2 and 2's parent is 1.
    // With ancestor 1 and node 3, the walk visits 3, then 2, then 1, matches and answers true.
    if (node == ancestor) return true;
    auto row = q.QueryRow("SELECT COALESCE(parent_id, 0) FROM product_category WHERE id=?", {node});
    // A missing or unreadable row ends the walk as "not above".
    if (!row || !*row) return false;
    node = (*row)->get_int(0);
  }
  // Reached only when the step bound ran out with a real id still in hand, or when the walk hit
  // the root (0). The first case counts as "above", so the caller leaves the row where it is.
  return node > 0;
}

}  // namespace

Json fetchTable(const PullRequest& req, std::string_view table_name) {
  // include_deleted=1 brings deleted rows along so their deletion can be applied locally. Both
  // values are escaped because they go into the query string.
  std::string url = cloud::cloud_url(fmt::format("/api/sync/master/pull?table={}&include_deleted=1&industry={}",
                                                 cloud::query_escape(table_name), cloud::query_escape(req.industry)));
  auto resp = cloud::authGet(url, req.token);
  // Any failure yields an empty array. The merge then counts 0, and merge_in_one_transaction opens
  // no transaction for it.
  if (!resp || !resp->success || !resp->data.is_object()) return Json::array();
  auto rows = resp->data.find("data");
  if (rows == resp->data.end() || !rows->is_array()) return Json::array();
  return std::move(*rows);
}

void applyLocalDictDelete(db::Queryer& q, std::string_view table_name, std::int64_t local_id) {
  auto in_use = [&](std::string_view sql) {
    auto row = q.QueryRow(sql, {local_id});
    // A use that cannot be checked keeps the row.
    return !row || row->has_value();
  };
  // Units and pay methods are deleted without any use check. Only brands and categories are kept
  // while something still refers to them.
  std::string_view delete_sql;
  if (table_name == "product_brand") {
    if (in_use(fmt::format("SELECT 1 FROM product WHERE brand_id=? AND {} LIMIT 1", kLive))) return;
    delete_sql = "DELETE FROM product_brand WHERE id = ?";
  } else if (table_name == "product_category") {
    if (in_use(fmt::format("SELECT 1 FROM product WHERE category_id=? AND {} LIMIT 1", kLive))) return;
    // A category that is a parent of any category, deleted or not, is also kept.
    if (in_use("SELECT 1 FROM product_category WHERE parent_id=? LIMIT 1")) return;
    delete_sql = "DELETE FROM product_category WHERE id = ?";
  } else if (table_name == "product_unit") {
    delete_sql = "DELETE FROM product_unit WHERE id = ?";
  } else if (table_name == "pay_method") {
    delete_sql = "DELETE FROM pay_method WHERE id = ?";
  } else {
    return;
  }
  (void)q.Exec(delete_sql, {local_id});
}

int merge_categories(db::Queryer& q, const Json& rows) {
  int count = merge_named_rows(q, kCategorySql, rows);
  // The first pass already returned 0 for a non-array, so only the count needs returning here.
  if (!rows.is_array()) return count;
  // Second pass: every category has its local partner now, so parents listed
  // after their children are found as well.
  for (const auto& row : rows) {
    std::int64_t cloud_id = jInt(row, "id");
    std::int64_t cloud_parent = jInt(row, "parent_id");
    // A row whose cloud parent is 0 is skipped. Its local parent stays as it is rather than being
    // moved back to the root.
    if (cloud_id == 0 || cloud_parent == 0 || cloud::cloudDeleted(row)) continue;
    auto local = db::mapGetLocal(q, "product_category", cloud_id);
    auto parent = db::mapGetLocal(q, "product_category", cloud_parent);
    // An unpaired child or parent (for example one skipped for lacking a name) leaves the row
    // unchanged.
    if (!local || !parent || *local == *parent) continue;
    // A parent below the row itself would loop the tree; the row keeps its place.
    if (category_at_or_above(q, *local, *parent)) continue;
    (void)q.Exec("UPDATE product_category SET parent_id=? WHERE id=?", {*parent, *local});
  }
  return count;
}

int merge_dict(db::Queryer& q, std::string_view table_name, const Json& rows) {
  const DictSql* sql = dict_sql(table_name);
  // Categories are refused here so that they always get merge_categories' parent pass.
  if (sql == nullptr || sql == &kCategorySql) return 0;
  return merge_named_rows(q, *sql, rows);
}

int merge_pay_methods(db::Queryer& q, const Json& rows) {
  if (!rows.is_array()) return 0;
  int count = 0;
  for (const auto& row : rows) {
    std::int64_t cloud_id = jInt(row, "id");
    std::string name = trim_space(row_text(row, "name"));
    if (cloud_id == 0 || name.empty()) continue;
    auto local = db::mapGetLocal(q, "pay_method", cloud_id);
    if (cloud::cloudDeleted(row)) {
      if (local) applyLocalDictDelete(q, "pay_method", *local);
      continue;
    }
    std::string code = trim_space(row_text(row, "code"));
    std::int64_t sort_order = jInt(row, "sort_order");
    std::int64_t status = jInt(row, "status");
    std::int64_t is_cash = jInt(row, "is_cash");
    if (local) {
      // The code is overwritten too, so a paired pay method follows the cloud's code even when the
      // local one differed.
      if (changed_row(q.Exec("UPDATE pay_method SET code=?, name=?, sort_order=?, status=?, is_cash=? WHERE id=?",
                             {code, name, sort_order, status, is_cash, *local}))) {
        ++count;
      }
      continue;
    }
    std::optional<std::int64_t> match;
    // The code is tried first and the name only afterwards; an empty code is never looked up, so
    // it cannot match rows that have an empty code.
    if (!code.empty()) match = found_id(q, "SELECT id FROM pay_method WHERE code=? LIMIT 1", {code});
    if (!match) match = found_id(q, "SELECT id FROM pay_method WHERE name=? LIMIT 1", {name});
    if (match_or_insert(q, "pay_method", cloud_id, match,
                        "INSERT INTO pay_method (code, name, sort_order, status, is_cash) VALUES (?, ?, ?, ?, ?)",
                        {code, name, sort_order, status, is_cash})) {
      ++count;
    }
  }
  return count;
}

int merge_products(db::Queryer& q, const Json& rows) {
  if (!rows.is_array()) return 0;
  int count = 0;
  for (const auto& row : rows) {
    std::int64_t cloud_id = jInt(row, "id");
    std::string name = trim_space(row_text(row, "name"));
    if (cloud_id == 0 || name.empty()) continue;
    auto local = db::mapGetLocal(q, "product", cloud_id);
    if (cloud::cloudDeleted(row)) {
      if (local) {
        (void)q.Exec(fmt::format("UPDATE product SET deleted_at=datetime('now','localtime'), "
                                 "updated_at=datetime('now','localtime') WHERE id=? AND {}",
                                 kLive),
                     {*local});
      }
      continue;
    }
    std::string code = trim_space(row_text(row, "code"));
    std::string barcode = trim_space(row_text(row, "barcode"));
    std::string spec = trim_space(row_text(row, "spec"));
    std::string unit = row_text(row, "unit");
    std::string remark = row_text(row, "remark");
    double cost_price = jFloat(row, "cost_price");
    double sale_price = jFloat(row, "sale_price");
    std::int64_t status = jInt(row, "status");
    std::int64_t is_shared = jInt(row, "is_shared");
    // A missing track_stock key means 1 (tracked); other numeric fields take whatever jInt gives
    // for a missing key.
    std::int64_t track_stock = row.is_object() && row.contains("track_stock") ? jInt(row, "track_stock") : 1;
    std::string updated_at = trim_space(row_text(row, "updated_at"));
    // A cloud category or brand that is not paired locally becomes 0.
    auto local_of = [&q](std::string_view table, std::int64_t id) -> std::int64_t {
      if (id == 0) return 0;
      return db::mapGetLocal(q, table, id).value_or(0);
    };
    std::int64_t category_id = local_of("product_category", jInt(row, "category_id"));
    std::int64_t brand_id = local_of("product_brand", jInt(row, "brand_id"));
    // `stamp` is used only for inserts; an update writes the cloud's updated_at as received.
    std::string stamp = updated_at.empty() ? nowLocal() : updated_at;

    if (local) {
      // Only a strictly newer cloud time replaces a paired product.
      if (!cloud_row_newer(q, "SELECT COALESCE(updated_at, '') FROM product WHERE id=?", *local, updated_at)) continue;
      Result<db::ExecResult> r;
      // When the brand does not resolve, the update leaves the local brand_id untouched, while
      // category_id is always overwritten, even with 0.
      if (brand_id >= 1) {
        r = q.Exec(
            "UPDATE product SET name=?, category_id=?, brand_id=?, unit=?, spec=?, barcode=?, purchase_price=?, "
            "sale_price=?, status=?, track_stock=?, is_shared=?, remark=?, updated_at=? WHERE id=?",
            {name, category_id, brand_id, unit, spec, barcode, cost_price, sale_price, status, track_stock, is_shared,
             remark, updated_at, *local});
      } else {
        r = q.Exec(
            "UPDATE product SET name=?, category_id=?, unit=?, spec=?, barcode=?, purchase_price=?, "
            "sale_price=?, status=?, track_stock=?, is_shared=?, remark=?, updated_at=? WHERE id=?",
            {name, category_id, unit, spec, barcode, cost_price, sale_price, status, track_stock, is_shared, remark,
             updated_at, *local});
      }
      if (changed_row(r)) ++count;
      continue;
    }
    // A product found by natural key is only paired, not overwritten or counted. Its local values
    // stay until the cloud's copy is newer on a later pull.
    if (std::int64_t match = findLocalProduct(q, barcode, code, name, spec); match > 0) {
      db::mapRecord(q, "product", cloud_id, match);
      continue;
    }
    auto ins = q.Exec(
        "INSERT INTO product (code, name, category_id, brand_id, unit, spec, barcode, purchase_price, sale_price, "
        "status, track_stock, is_shared, remark, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {uniqueLocalProductCode(q, code, barcode), name, category_id, brand_id, unit, spec, barcode, cost_price,
         sale_price, status, track_stock, is_shared, remark, stamp});
    // A failed insert pairs nothing, so the same cloud row is tried again on the next pull.
    if (!ins) continue;
    db::mapRecord(q, "product", cloud_id, ins->last_insert_id);
    ++count;
  }
  return count;
}

Result<int> merge_in_one_transaction(db::Queryer& q, const Json& rows,
                                     const std::function<int(db::Queryer&, const Json&)>& merge) {
  // Empty or non-array input runs the merge directly; every merge answers 0 for it without
  // touching the database.
  if (!rows.is_array() || rows.empty()) return merge(q, rows);
  int count = 0;
  // The callback always returns success, so the merge's own statement failures never roll back its
  // other writes. Only a failing transaction does, and then `count` is dropped.
  auto merged = db::in_own_transaction(q, [&](db::Queryer& w) -> Status {
    count = merge(w, rows);
    return {};
  });
  if (!merged) return std::unexpected(merged.error());
  return count;
}

int pullCategoriesMapped(db::Queryer& q, const PullRequest& req) {
  return merge_in_one_transaction(q, fetchTable(req, "product_category"), merge_categories).value_or(0);
}

int pullDictMapped(db::Queryer& q, const PullRequest& req, std::string_view table_name) {
  return merge_in_one_transaction(
             q, fetchTable(req, table_name),
             [table_name](db::Queryer& tx, const Json& rows) { return merge_dict(tx, table_name, rows); })
      .value_or(0);
}

int pullPayMethodsMapped(db::Queryer& q, const PullRequest& req) {
  return merge_in_one_transaction(q, fetchTable(req, "pay_method"), merge_pay_methods).value_or(0);
}

// Products run statement by statement on `q`, so a failure part-way keeps the products already
// written.
int pullProductsMapped(db::Queryer& q, const PullRequest& req) { return merge_products(q, fetchTable(req, "product")); }

int pullMasterMapped(db::Queryer& q, const PullRequest& req) {
  // Categories come first so that brands, units and products see their pairs made during the same
  // pull.
  int count = pullCategoriesMapped(q, req);
  count += pullDictMapped(q, req, "product_brand");
  count += pullDictMapped(q, req, "product_unit");
  count += pullPayMethodsMapped(q, req);
  count += pullProductsMapped(q, req);
  return count;
}

std::int64_t findLocalProduct(db::Queryer& q, std::string_view barcode, std::string_view code, std::string_view name,
                              std::string_view spec) {
  // Each key is tried only if the ones before it found nothing, so a barcode match wins even when
  // the name differs; a failed lookup falls through to the next key.
  if (!barcode.empty()) {
    if (auto id = found_id(q, fmt::format("SELECT id FROM product WHERE barcode=? AND {} LIMIT 1", kLive), {barcode})) {
      return *id;
    }
  }
  if (!code.empty()) {
    if (auto id = found_id(q, fmt::format("SELECT id FROM product WHERE code=? AND {} LIMIT 1", kLive), {code})) {
      return *id;
    }
  }
  if (!name.empty()) {
    if (auto id = found_id(
            q, fmt::format("SELECT id FROM product WHERE name=? AND COALESCE(spec, '')=? AND {} LIMIT 1", kLive),
            {name, spec})) {
      return *id;
    }
  }
  return 0;
}

std::string uniqueLocalProductCode(db::Queryer& q, std::string_view code, std::string_view barcode) {
  std::string base = trim_space(code);
  if (base.empty()) base = trim_space(barcode);
  // Example: the highest product id is 41, so the base becomes "CY42".
  if (base.empty()) base = fmt::format("CY{}", codeSeq(q));
  auto taken = [&q](const std::string& candidate) {
    auto row = q.QueryRow("SELECT COUNT(*) FROM product WHERE code=?", {candidate});
    // A count that cannot be read counts as taken.
    return !row || !*row || (*row)->get_int(0) > 0;
  };
  // Example: "A1" is taken and "A1-1" is free, so the answer is "A1-1".
  if (!taken(base)) return base;
  for (int n = 1; n < 60; ++n) {
    std::string candidate = fmt::format("{}-{}", base, n);
    if (!taken(candidate)) return candidate;
  }
  // With a highest id of 41, this gives "A1-42".
  return fmt::format("{}-{}", base, codeSeq(q));
}

std::int64_t codeSeq(db::Queryer& q) {
  // MAX(id) covers soft-deleted products as well, since no live filter is applied.
  auto row = q.QueryRow("SELECT COALESCE(MAX(id), 0) FROM product");
  if (!row || !*row) return 1;
  return (*row)->get_int(0) + 1;
}

// Serves as updated_at for inserted products whose cloud row carries no time.
std::string nowLocal() { return local_datetime(now()); }

}  // namespace orlu::sync
