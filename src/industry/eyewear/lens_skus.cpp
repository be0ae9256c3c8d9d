/*
 * Stores a lens product's SKUs and reads them back in three shapes: a plain list, a sphere ×
 * cylinder matrix with stock and storage box per cell, and the data a restock form needs. Powers
 * travel as texts. lens_power_text writes them with two decimals, and lens_power_value reads them
 * back as numbers so the matrix can order cells by value. Text order would put "-0.50" before
 * "-1.00". SaveProductSkus runs save_skus in one transaction, matching existing rows by their
 * three power texts so that unchanged SKUs keep their ids.
 */
#include "industry/eyewear/lens_skus.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "base/json.h"
#include "db/tx_helpers.h"
#include "industry/eyewear/common.h"
#include "industry/eyewear/sku_locations.h"

namespace orlu::industry::eyewear {

namespace {

// The field name that each public function passes to missing() when product_id is 0.
constexpr const char* kProductId = "product_id";

// The three powers that make a SKU unique within its product.
using Powers = std::tuple<std::string, std::string, std::string>;

// Reconciles the product's rows with the list in two passes. The first walks existing rows in id
// order, keeping one row per listed power triple and deleting every other row. The second updates
// each kept row or inserts a new one.
Status save_skus(db::Tx& tx, std::int64_t product_id, const std::vector<SkuEntry>& skus) {
  auto existing =
      tx.Query("SELECT id, attr1_value, attr2_value, attr3_value FROM product_sku WHERE product_id = ? ORDER BY id",
               {product_id});
  if (!existing) return std::unexpected(existing.error());
  // Powers compare as exact texts, so "-1.00" and "-1" count as two different SKUs here.
  std::set<Powers> listed;
  for (const auto& sku : skus) listed.emplace(sku.attr1_value, sku.attr2_value, sku.attr3_value);

  // SKUs left out of the list go first, so that none of them stands in the
  // way of the list's rows.
  std::map<Powers, std::int64_t> kept;
  for (const auto& row : *existing) {
    Powers powers{row.get_text(1), row.get_text(2), row.get_text(3)};
    // Only the lowest id of a repeated triple is kept. Example: rows 5 and 9 both hold
    // "-1.00","-0.50","" and the list has that triple once; row 5 is kept and updated, and row 9
    // is deleted.
    if (listed.contains(powers) && !kept.contains(powers)) {
      kept.emplace(std::move(powers), row.get_int(0));
    } else if (auto done = db::run(tx, "DELETE FROM product_sku WHERE id = ?", {row.get_int(0)}); !done) {
      return done;
    }
  }

  for (const auto& sku : skus) {
    // A second entry of the same powers is inserted and meets the table's
    // uniqueness rule, which fails the whole save.
    auto it = kept.find(Powers{sku.attr1_value, sku.attr2_value, sku.attr3_value});
    Status done;
    if (it != kept.end()) {
      // Setting status = 1 brings a switched-off SKU back into use, so it shows in the matrix
      // again after a save.
      done = db::run(tx,
                     "UPDATE product_sku SET attr1_name = ?, attr1_value = ?, attr2_name = ?, attr2_value = ?, "
                     "attr3_name = ?, attr3_value = ?, purchase_price = ?, sale_price = ?, barcode = ?, "
                     "batch_no = ?, expiry_date = ?, status = 1 WHERE id = ?",
                     {sku.attr1_name, sku.attr1_value, sku.attr2_name, sku.attr2_value, sku.attr3_name, sku.attr3_value,
                      sku.purchase_price, sku.sale_price, sku.barcode, sku.batch_no, sku.expiry_date, it->second});
      // Erased so that each kept row takes at most one update.
      kept.erase(it);
    } else {
      // The insert carries product_id; the update does not, because a kept row already belongs to
      // the product.
      done = db::run(tx,
                     "INSERT INTO product_sku (product_id, attr1_name, attr1_value, attr2_name, attr2_value, "
                     "attr3_name, attr3_value, purchase_price, sale_price, barcode, batch_no, expiry_date) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                     {product_id, sku.attr1_name, sku.attr1_value, sku.attr2_name, sku.attr2_value, sku.attr3_name,
                      sku.attr3_value, sku.purchase_price, sku.sale_price, sku.barcode, sku.batch_no, sku.expiry_date});
    }
    if (!done) return done;
  }
  return {};
}

bool has_column(db::Queryer& q, std::string_view table, std::string_view column) {
  auto row = q.QueryRow("SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = ?", {table, column});
  return row && *row && (*row)->get_int(0) > 0;
}

}  // namespace

// fmt rounds to two decimals, so -0.004 formats as "-0.00". That text is turned into "0.00" so
// that zero has a single spelling.
std::string lens_power_text(double power) {
  auto text = fmt::format("{:.2f}", power);
  if (text == "-0.00") text = "0.00";
  return text;
}

double lens_power_value(std::string_view text) {
  // A leading '+' is dropped because from_chars does not accept it. "+1.25" reads 1.25, while
  // "+-1", "++1" and a lone "+" keep the sign, fail to parse and read as 0.
  if (text.starts_with('+') && text.size() > 1 && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Empty text, a partial parse such as "1.25x", out-of-range text and NaN all read as 0.
  if (ec != std::errc{} || end != text.data() + text.size() || std::isnan(value)) return 0;
  return value;
}

// Rows are ordered by the attribute texts, not by their numeric value. Absent optional attributes
// come back as empty text; attr1_value is returned as stored.
Result<Rows> ListProductSkus(db::Database& db, const LensProduct& p) {
  if (p.product_id == 0) return missing(kProductId);
  return rows_of(db,
                 "SELECT id, product_id, ifnull(attr1_name, '') AS attr1_name, attr1_value, "
                 "ifnull(attr2_name, '') AS attr2_name, ifnull(attr2_value, '') AS attr2_value, "
                 "ifnull(attr3_name, '') AS attr3_name, ifnull(attr3_value, '') AS attr3_value, "
                 "ifnull(purchase_price, 0) AS purchase_price, ifnull(sale_price, 0) AS sale_price, "
                 "ifnull(barcode, '') AS barcode, ifnull(batch_no, '') AS batch_no, "
                 "ifnull(expiry_date, '') AS expiry_date, ifnull(status, 1) AS status "
                 "FROM product_sku WHERE product_id = ? ORDER BY attr1_value, attr2_value, attr3_value, id",
                 {p.product_id});
}

Result<std::size_t> SaveProductSkus(db::Database& db, const ProductSkus& p) {
  if (p.product_id == 0) return missing(kProductId);
  auto done = db::in_transaction(db, [&](db::Tx& tx) { return save_skus(tx, p.product_id, p.skus); });
  if (!done) return std::unexpected(done.error());
  // The count is the list's size, whether entries were updated or inserted; a failed transaction
  // returns its error instead.
  return p.skus.size();
}

Result<std::vector<LensCell>> GetLensMatrix(db::Database& db, const LensMatrixFilter& p) {
  if (p.product_id == 0) return missing(kProductId);
  // Box paths are read once per product and then looked up per SKU. A SKU without an entry gets
  // location_id 0 and an empty location.
  const auto boxes = skuBoxPaths(db, p.product_id);
  // When ?2 is 0 the warehouse filter is off and stock is summed over every warehouse. A SKU with
  // no stock rows reads 0, and only SKUs with status 1 are listed.
  auto rows = db.Query(
      "SELECT s.id, s.attr1_value, ifnull(s.attr2_value, ''), ifnull(s.attr3_value, ''), ifnull(s.sale_price, 0), "
      "ifnull((SELECT SUM(k.quantity) FROM stock_sku k WHERE k.sku_id = s.id AND (?2 = 0 OR k.warehouse_id = ?2)), 0) "
      "FROM product_sku s WHERE s.product_id = ?1 AND s.status = 1 ORDER BY s.id",
      {p.product_id, p.warehouse_id});
  if (!rows) return std::unexpected(rows.error());

  struct Cell {
    double sph;
    double cyl;
    LensCell cell;
  };
  std::vector<Cell> cells;
  cells.reserve(rows->size());
  for (const auto& row : *rows) {
    const auto sku_id = row.get_int(0);
    const auto box = boxes.find(sku_id);
    auto sph = row.get_text(1);
    auto cyl = row.get_text(2);
    // The numeric values sit beside the cell only for sorting; the cell itself keeps the texts as
    // stored.
    Cell cell{lens_power_value(sph), lens_power_value(cyl), LensCell{}};
    cell.cell = {.sku_id = sku_id,
                 .sph = std::move(sph),
                 .cyl = std::move(cyl),
                 .add = row.get_text(3),
                 .sale_price = row.get_double(4),
                 .quantity = row.get_double(5),
                 .location_id = box == boxes.end() ? 0 : box->second.location_id,
                 .location = box == boxes.end() ? std::string() : box->second.path_name};
    cells.push_back(std::move(cell));
  }
  // Sorts by sphere value, then cylinder value. Cells that compare equal keep their id order from
  // the query, for example SKUs that differ only in addition, or whose texts are unreadable and
  // all read 0.
  std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) {
    if (a.sph != b.sph) return a.sph < b.sph;
    return a.cyl < b.cyl;
  });
  std::vector<LensCell> list;
  list.reserve(cells.size());
  for (auto& cell : cells) list.push_back(std::move(cell.cell));
  return list;
}

Result<RestockInfo> GetLensRestockInfo(db::Database& db, const LensProduct& p) {
  if (p.product_id == 0) return missing(kProductId);
  RestockInfo info;

  // A missing config row or a read error leaves the threshold fields at zero and empty.
  auto alert = db.QueryRow(
      "SELECT ifnull(sku_min_qty, 0), ifnull(is_active, 0), ifnull(alert_mode, '') FROM stock_alert_config "
      "WHERE product_id = ?",
      {p.product_id});
  if (alert && *alert) {
    info.sku_min_qty = (*alert)->get_int(0);
    info.alert_active = (*alert)->get_int(1);
    info.alert_mode = (*alert)->get_text(2);
  }

  // Picks the supplier of the status-1 purchase order with the highest id that has a line for this
  // product.
  auto supplier = db.QueryRow(
      "SELECT o.supplier_id, ifnull(pt.name, '') FROM purchase_order o LEFT JOIN partner pt ON pt.id = o.supplier_id "
      "WHERE o.supplier_id > 0 AND o.status = 1 "
      "AND EXISTS (SELECT 1 FROM purchase_order_item i WHERE i.order_id = o.id AND i.product_id = ?) "
      "ORDER BY o.id DESC LIMIT 1",
      {p.product_id});
  if (supplier && *supplier) {
    info.supplier_id = (*supplier)->get_int(0);
    info.supplier_name = (*supplier)->get_text(1);
  }

  // Books whose purchase lines keep no SKU have no price per SKU to offer.
  if (has_column(db, "purchase_order_item", "sku_id")) {
    auto prices = db.Query(
        "SELECT i.sku_id, i.price FROM purchase_order_item i JOIN purchase_order o ON o.id = i.order_id "
        "WHERE i.product_id = ? AND i.sku_id > 0 AND o.status = 1 ORDER BY o.id, i.id",
        {p.product_id});
    if (prices) {
      // Rows arrive oldest order first, so later assignments overwrite earlier ones and each SKU
      // ends with the price of its newest status-1 line. A query error leaves the map empty.
      for (const auto& row : *prices) info.last_prices[std::to_string(row.get_int(0))] = row.get_double(1);
    }
  }
  return info;
}

}  // namespace orlu::industry::eyewear
