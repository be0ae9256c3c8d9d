/*
 * Lists, saves, bins, restores and purges rows of the product table, together with their extra
 * units in product_unit_conv. Both list functions build one SELECT from kProductColumns. For live
 * products its placeholders hold real columns; for binned products they hold constants.
 * read_products turns the rows into records and can attach units through load_units. Saving
 * resolves named references first, then writes the row and replaces its units in one transaction.
 * Deleting only sets deleted_at; purging removes the row and its units once no document, journal
 * or stock refers to the product.
 */
#include "core/master_data/products.h"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/json.h"
#include "base/text.h"
#include "core/documents/numbering.h"
#include "core/master_data/quick_create.h"

namespace orlu::core {

namespace {

// The columns read into a PsiProduct, in read_product's order; `{0}` stands
// for the is_shared column and `{1}` for the stock total.
constexpr std::string_view kProductColumns =
    "p.id, p.code, p.name, COALESCE(p.category_id, 0), COALESCE(c.name, ''), COALESCE(p.brand_id, 0), "
    "COALESCE(b.name, ''), p.spec, p.unit, p.barcode, p.purchase_price, p.sale_price, COALESCE(p.min_stock, 0), "
    "COALESCE(p.track_stock, 1), {0}, p.remark, p.status, {1}, p.created_at, COALESCE(p.deleted_at, '')";

// Appended only when a keyword is sent; ?1 lets the single pattern bound by read_products serve
// all three columns, and the ESCAPE clause lets escaped "%" and "_" match literally.
constexpr std::string_view kKeywordFilter =
    " AND (p.name LIKE ?1 ESCAPE '\\' OR p.code LIKE ?1 ESCAPE '\\' OR p.barcode LIKE ?1 ESCAPE '\\')";

// The column indexes follow kProductColumns, so a change to one needs the same change in the
// other.
PsiProduct read_product(const db::Row& r) {
  PsiProduct p;
  p.id = r.get_int(0);
  p.code = r.get_text(1);
  p.name = r.get_text(2);
  p.category_id = r.get_int(3);
  p.category_name = r.get_text(4);
  p.brand_id = r.get_int(5);
  p.brand_name = r.get_text(6);
  p.spec = r.get_text(7);
  p.unit = r.get_text(8);
  p.barcode = r.get_text(9);
  p.purchase_price = r.get_double(10);
  p.sale_price = r.get_double(11);
  p.min_stock = r.get_double(12);
  p.track_stock = r.get_int(13);
  p.is_shared = r.get_int(14);
  p.remark = r.get_text(15);
  p.status = r.get_int(16);
  p.stock_qty = r.get_double(17);
  p.created_at = r.get_text(18);
  p.deleted_at = r.get_text(19);
  return p;
}

// The extra units of the listed products, read in one query, each product's
// as psiLoadProductUnits gives them; every list stays empty when the query
// fails.
void load_units(db::Queryer& db, std::vector<PsiProduct>& products) {
  // Returns before building the id list, so an empty product list costs no query.
  if (products.empty()) return;
  Json ids = Json::array();
  // The pointers into `products` stay valid because the vector is not resized while the map is
  // used.
  std::unordered_map<std::int64_t, std::vector<PsiProductUnit>*> by_id;
  for (auto& p : products) {
    ids.push_back(p.id);
    by_id.emplace(p.id, &p.units);
  }
  // The ids travel as one JSON array text expanded by json_each, so there is one parameter however
  // many products are listed; ORDER BY id keeps each product's units in insertion order.
  auto rows = db.Query(
      "SELECT product_id, unit, COALESCE(factor, 1), COALESCE(purchase_price, 0), COALESCE(sale_price, 0) "
      "FROM product_unit_conv WHERE product_id IN (SELECT value FROM json_each(?)) ORDER BY id",
      {to_text(ids)});
  // On failure no error is returned and every list stays as it was, which is empty for freshly
  // read rows.
  if (!rows) return;
  for (const auto& r : *rows) {
    // Rows whose product id is not in the map are skipped.
    if (auto it = by_id.find(r.get_int(0)); it != by_id.end()) {
      it->second->push_back({r.get_text(1), r.get_double(2), r.get_double(3), r.get_double(4)});
    }
  }
}

// Runs a product list query with the keyword's pattern; the rows get their
// extra units when asked.
Result<std::vector<PsiProduct>> read_products(db::Database& db, const std::string& sql, const std::string& keyword,
                                              bool with_units) {
  db::Params params;
  // With no keyword no parameter is bound, matching the SQL, which then has no ?1 filter.
  if (!keyword.empty()) params = {like_pattern(keyword)};
  // Read row by row into the records: a list of every product of a large
  // book is held once.
  std::vector<PsiProduct> products;
  auto read = db.query_each(sql, params, [&](const db::Row& r) -> Status {
    products.push_back(read_product(r));
    return {};
  });
  if (!read) return std::unexpected(read.error());
  // Errors from unit loading are not reported, and the list is still returned.
  if (with_units) load_units(db, products);
  return products;
}

// Total stock of the product over all warehouses.
Result<double> total_stock(db::Queryer& q, std::int64_t product_id) {
  // COALESCE makes a product without stock rows read 0 instead of NULL.
  auto row = q.QueryRow("SELECT COALESCE(SUM(quantity), 0) FROM stock WHERE product_id = ?", {product_id});
  if (!row) return std::unexpected(row.error());
  // A missing row also reads as 0.
  return *row ? (*row)->get_double(0) : 0.0;
}

}  // namespace

Result<std::vector<PsiProduct>> list_products(db::Database& db, const std::string& keyword) {
  // LEFT JOIN on stock with GROUP BY p.id gives one row per product whose stock column is the sum
  // of its stock rows, 0 when it has none; products without a category or brand still appear, with
  // empty names.
  const std::string sql = fmt::format(
      "SELECT {} FROM product p LEFT JOIN product_category c ON c.id = p.category_id "
      "LEFT JOIN product_brand b ON b.id = p.brand_id LEFT JOIN stock s ON s.product_id = p.id "
      "WHERE (p.deleted_at = '' OR p.deleted_at IS NULL){} GROUP BY p.id ORDER BY p.id DESC",
      fmt::format(fmt::runtime(kProductColumns), "COALESCE(p.is_shared, 0)", "COALESCE(SUM(s.quantity), 0)"),
      keyword.empty() ? "" : kKeywordFilter);
  return read_products(db, sql, keyword, true);
}

Result<std::vector<PsiProduct>> list_deleted_products(db::Database& db, const std::string& keyword) {
  const std::string sql = fmt::format(
      "SELECT {} FROM product p LEFT JOIN product_category c ON c.id = p.category_id "
      "LEFT JOIN product_brand b ON b.id = p.brand_id "
      "WHERE p.deleted_at IS NOT NULL AND p.deleted_at <> ''{} ORDER BY p.deleted_at DESC, p.id DESC",
      fmt::format(fmt::runtime(kProductColumns), "0", "0"), keyword.empty() ? "" : kKeywordFilter);
  return read_products(db, sql, keyword, false);
}

Result<Saved<PsiProduct>> save_product(db::Database& db, PsiProduct p) {
  if (p.name.empty()) return fail(ErrorKind::invalid_input, "商品名称不能为空");
  const bool is_new = p.id == 0;
  // Only a new product sent with status 0 is made active; an existing one keeps 0 as sent, which
  // is how it is disabled.
  if (is_new && p.status == 0) p.status = 1;
  p.track_stock = p.track_stock != 0 ? 1 : 0;
  p.is_shared = p.is_shared != 0 ? 1 : 0;

  // Runs before the transaction on the database handle, so categories, brands and units it creates
  // remain even if the save fails later.
  resolveProductRefs(db, p);

  // The product row and its extra units are written together: a failure
  // leaves neither changed. A generated code is chosen inside the write
  // transaction, so that saves at the same moment never pick the same one.
  auto tx = db.begin();
  if (!tx) return std::unexpected(tx.error());
  if (trim_space(p.code).empty()) p.code = nextProductCode(*tx);
  const std::string stamp = local_datetime(now());
  db::Params values = {p.code,        p.name,      p.category_id,    p.brand_id,   p.spec,
                       p.unit,        p.barcode,   p.purchase_price, p.sale_price, p.min_stock,
                       p.track_stock, p.is_shared, p.remark,         p.status,     stamp};
  if (is_new) {
    auto inserted = tx->Exec(
        "INSERT INTO product (code, name, category_id, brand_id, spec, unit, barcode, purchase_price, sale_price, "
        "min_stock, track_stock, is_shared, remark, status, updated_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        values);
    if (!inserted) return std::unexpected(inserted.error());
    p.id = inserted->last_insert_id;
  } else {
    // The id goes last to fill WHERE id = ?, after the fifteen SET values.
    values.emplace_back(p.id);
    auto updated = tx->Exec(
        "UPDATE product SET code = ?, name = ?, category_id = ?, brand_id = ?, spec = ?, unit = ?, barcode = ?, "
        "purchase_price = ?, sale_price = ?, min_stock = ?, track_stock = ?, is_shared = ?, remark = ?, status = ?, "
        "updated_at = ? WHERE id = ?",
        values);
    if (!updated) return std::unexpected(updated.error());
  }
  // The units are replaced in full in the same transaction, so an empty list clears all of them.
  ORLU_RETURN_IF_ERROR(psiSaveProductUnits(*tx, p.id, p.units));
  ORLU_RETURN_IF_ERROR(tx->commit());
  return Saved<PsiProduct>{std::move(p), is_new};
}

Status delete_product(db::Database& db, std::int64_t id) {
  auto tx = db.begin();
  if (!tx) return std::unexpected(tx.error());
  // Stock is checked in the same transaction that marks the row; any nonzero total refuses,
  // negative totals included.
  auto stock = total_stock(*tx, id);
  if (!stock) return std::unexpected(stock.error());
  if (*stock != 0) return fail(ErrorKind::conflict, "该商品有库存记录，无法删除");
  // Only deleted_at is set; the units and all other rows are kept, so restore_product can bring
  // the product back.
  ORLU_RETURN_IF_ERROR(tx->Exec("UPDATE product SET deleted_at = ? WHERE id = ?", {local_datetime(now()), id}));
  return tx->commit();
}

Status restore_product(db::Database& db, std::int64_t id) {
  // Clears deleted_at whether or not the product was binned, and refreshes updated_at.
  return run(db, "UPDATE product SET deleted_at = '', updated_at = ? WHERE id = ?", {local_datetime(now()), id});
}

Status purge_product(db::Database& db, std::int64_t id) {
  auto tx = db.begin();
  if (!tx) return std::unexpected(tx.error());
  // The rows that keep a product, in the order they are tested.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kReferences = {{
      {"SELECT 1 FROM purchase_order_item WHERE product_id = ? LIMIT 1", "采购单"},
      {"SELECT 1 FROM sales_order_item WHERE product_id = ? LIMIT 1", "销售单"},
      {"SELECT 1 FROM stock_adjust_item WHERE product_id = ? LIMIT 1", "盘点单"},
      {"SELECT 1 FROM stock_transfer_item WHERE product_id = ? LIMIT 1", "调拨单"},
      {"SELECT 1 FROM stock_log WHERE product_id = ? LIMIT 1", "出入库流水"},
  }};
  // The first table holding a line for the product decides the refusal, and its label names that
  // kind of document in the message.
  for (const auto& [sql, label] : kReferences) {
    auto found = tx->QueryRow(sql, {id});
    if (!found) return std::unexpected(found.error());
    if (*found) {
      return fail(ErrorKind::conflict, fmt::format("该商品已有{}记录，不允许彻底删除，可保留在回收站", label));
    }
  }
  // Stock is tested after the references, so a product with both reports the document.
  auto stock = total_stock(*tx, id);
  if (!stock) return std::unexpected(stock.error());
  if (*stock != 0) return fail(ErrorKind::conflict, "该商品有库存记录，无法彻底删除");
  // The row and its units are deleted in the same transaction, so neither is left without the
  // other.
  for (std::string_view sql :
       {"DELETE FROM product WHERE id = ?", "DELETE FROM product_unit_conv WHERE product_id = ?"}) {
    ORLU_RETURN_IF_ERROR(tx->Exec(sql, {id}));
  }
  return tx->commit();
}

std::vector<PsiProductUnit> psiLoadProductUnits(db::Queryer& db, std::int64_t product_id) {
  std::vector<PsiProductUnit> units;
  auto rows = db.Query(
      "SELECT unit, COALESCE(factor, 1), COALESCE(purchase_price, 0), COALESCE(sale_price, 0) "
      "FROM product_unit_conv WHERE product_id = ? ORDER BY id",
      {product_id});
  // A failed query returns an empty list, which looks the same as a product without units.
  if (!rows) return units;
  for (const auto& r : *rows) units.push_back({r.get_text(0), r.get_double(1), r.get_double(2), r.get_double(3)});
  return units;
}

Status psiSaveProductUnits(db::Queryer& db, std::int64_t product_id, const std::vector<PsiProductUnit>& units) {
  // Deletes all existing units first; if a later insert fails, the statements already run stand
  // unless the caller's transaction is dropped, which is why save_product calls this inside its
  // transaction.
  ORLU_RETURN_IF_ERROR(db.Exec("DELETE FROM product_unit_conv WHERE product_id = ?", {product_id}));
  for (const auto& u : units) {
    const std::string name = trim_space(u.unit);
    // The !(factor > 0) form also drops NaN factors; names are stored trimmed, so " box " is
    // stored as "box".
    if (name.empty() || !(u.factor > 0)) continue;
    ORLU_RETURN_IF_ERROR(db.Exec(
        "INSERT INTO product_unit_conv (product_id, unit, factor, purchase_price, sale_price) VALUES (?, ?, ?, ?, ?)",
        {product_id, name, u.factor, u.purchase_price, u.sale_price}));
  }
  return {};
}

}  // namespace orlu::core
