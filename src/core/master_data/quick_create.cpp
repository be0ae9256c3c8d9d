#include "core/master_data/quick_create.h"

#include <fmt/format.h>

#include <string>

#include "base/text.h"
#include "core/documents/numbering.h"
#include "core/master_data/partners.h"
#include "db/database.h"
#include "db/tx_helpers.h"

namespace orlu::core {

namespace {

bool is_blank(std::string_view s) { return trim_space(s).empty(); }

// The id of the first row the query finds, 0 when none or on failure.
std::int64_t first_id(db::Queryer& db, std::string_view sql, const db::Params& params) {
  auto row = db.QueryRow(sql, params);
  return row && *row ? (*row)->get_int(0) : 0;
}

// The new row's id, 0 when the insert fails.
std::int64_t insert_id(db::Queryer& db, std::string_view sql, const db::Params& params) {
  auto done = db.Exec(sql, params);
  return done ? done->last_insert_id : 0;
}

// On the book's handle `find_or_create` runs in one write transaction of its
// own: two saves at the same moment never both miss a row and create it
// twice. On a caller's transaction it already does. 0 when the transaction
// cannot be had or committed.
template <class FindOrCreate>
std::int64_t once(db::Queryer& db, const FindOrCreate& find_or_create) {
  std::int64_t id = 0;
  auto done = db::in_own_transaction(db, [&](db::Queryer& q) -> Status {
    id = find_or_create(q);
    return {};
  });
  return done ? id : 0;
}

// The partner with exactly that name (any status), else a new one; linked to
// the partner type of `type_code` when that type exists; 0 for an empty name
// or a failed insert. The partner operations' findOrCreatePartner does the
// same; this copy serves the order references until the two meet.
template <class Order>
void resolve_order(db::Queryer& db, Order& order, std::int64_t& party_id, const std::string& party_name,
                   std::string_view type_code) {
  if (party_id == 0 && !is_blank(party_name)) party_id = findOrCreatePartner(db, trim_space(party_name), type_code);
  if (order.warehouse_id == 0 && !is_blank(order.warehouse_name)) {
    order.warehouse_id = findOrCreateWarehouse(db, order.warehouse_name);
  }
  if (!order.items) return;
  for (auto& line : *order.items) {
    if (line.product_id != 0 || is_blank(line.product_name)) continue;
    line.product_id = findOrCreateProduct(db, line.product_code, line.product_name, line.unit, line.price);
  }
}

}  // namespace

void resolvePurchaseOrderRefs(db::Queryer& db, PsiPurchaseOrder& order) {
  resolve_order(db, order, order.supplier_id, order.supplier_name, "supplier");
}

void resolveSalesOrderRefs(db::Queryer& db, PsiSalesOrder& order) {
  resolve_order(db, order, order.customer_id, order.customer_name, "customer");
}

void resolveProductRefs(db::Queryer& db, PsiProduct& product) {
  if (product.category_id == 0 && !is_blank(product.category_name)) {
    product.category_id = findOrCreateCategoryPath(db, product.category_name);
  }
  if (product.brand_id == 0 && !is_blank(product.brand_name)) {
    product.brand_id = findOrCreateNamedRow(db, NamedTable::kProductBrand, product.brand_name);
  }
  if (!is_blank(product.unit)) (void)findOrCreateNamedRow(db, NamedTable::kProductUnit, product.unit);
}

std::int64_t findOrCreateWarehouse(db::Queryer& db, std::string_view name) {
  const std::string trimmed = trim_space(name);
  if (trimmed.empty()) return 0;
  return once(db, [&](db::Queryer& q) {
    if (auto id = first_id(q, "SELECT id FROM warehouse WHERE name = ? ORDER BY id LIMIT 1", {trimmed})) return id;
    return insert_id(q, "INSERT INTO warehouse (name, remark, status) VALUES (?, ?, 1)", {trimmed, "制单时自动创建"});
  });
}

std::int64_t findOrCreateNamedRow(db::Queryer& db, NamedTable table, std::string_view name) {
  const std::string trimmed = trim_space(name);
  if (trimmed.empty()) return 0;
  const bool brand = table == NamedTable::kProductBrand;
  return once(db, [&](db::Queryer& q) {
    if (auto id = first_id(q,
                           brand ? "SELECT id FROM product_brand WHERE name = ? ORDER BY id LIMIT 1"
                                 : "SELECT id FROM product_unit WHERE name = ? ORDER BY id LIMIT 1",
                           {trimmed})) {
      return id;
    }
    return insert_id(
        q, brand ? "INSERT INTO product_brand (name) VALUES (?)" : "INSERT INTO product_unit (name) VALUES (?)",
        {trimmed});
  });
}

std::int64_t findOrCreateCategoryPath(db::Queryer& db, std::string_view path) {
  return once(db, [path](db::Queryer& q) {
    std::string_view rest = path;
    std::int64_t parent = 0;
    while (true) {
      const auto slash = rest.find('/');
      const std::string piece = trim_space(rest.substr(0, slash));
      if (!piece.empty()) {
        std::int64_t id = first_id(
            q, "SELECT id FROM product_category WHERE name = ? AND parent_id = ? ORDER BY id LIMIT 1", {piece, parent});
        if (id == 0) id = insert_id(q, "INSERT INTO product_category (name, parent_id) VALUES (?, ?)", {piece, parent});
        if (id == 0) return std::int64_t{0};
        parent = id;
      }
      if (slash == std::string_view::npos) return parent;
      rest.remove_prefix(slash + 1);
    }
  });
}

namespace {

// What a product created on the spot is made of besides its name.
struct NewProduct {
  std::string_view unit;
  double purchase_price = 0;
  double sale_price = 0;
  int track_stock = 1;
  std::string_view remark;
};

std::int64_t find_or_create_product(db::Queryer& db, const std::string& code, const std::string& name,
                                    const NewProduct& fresh) {
  if (!code.empty()) {
    if (auto id = first_id(
            db, "SELECT id FROM product WHERE code = ? AND (deleted_at = '' OR deleted_at IS NULL) ORDER BY id LIMIT 1",
            {code})) {
      return id;
    }
  }
  if (auto id = first_id(
          db, "SELECT id FROM product WHERE name = ? AND (deleted_at = '' OR deleted_at IS NULL) ORDER BY id LIMIT 1",
          {name})) {
    return id;
  }
  std::string new_code = code;
  if (new_code.empty() || first_id(db, "SELECT 1 FROM product WHERE code = ? LIMIT 1", {code}) != 0) {
    new_code = nextProductCode(db);
  }
  return insert_id(
      db,
      "INSERT INTO product (code, name, unit, purchase_price, sale_price, status, track_stock, remark) "
      "VALUES (?, ?, ?, ?, ?, 1, ?, ?)",
      {new_code, name, fresh.unit, fresh.purchase_price, fresh.sale_price, fresh.track_stock, fresh.remark});
}

// On the book's handle the lookups, the choice of a code and the insert
// share one write transaction: two saves at the same moment neither pick the
// same code nor create the same product twice. On a caller's transaction
// they already do.
std::int64_t find_or_create_product_once(db::Queryer& db, const std::string& code, const std::string& name,
                                         const NewProduct& fresh) {
  return once(db, [&](db::Queryer& q) { return find_or_create_product(q, code, name, fresh); });
}

}  // namespace

std::int64_t findOrCreateProduct(db::Queryer& db, std::string_view code_sent, std::string_view name_sent,
                                 std::string_view unit, double price) {
  return find_or_create_product_once(db, trim_space(code_sent), trim_space(name_sent),
                                     {.unit = unit.empty() ? std::string_view("个") : unit,
                                      .purchase_price = price,
                                      .sale_price = price,
                                      .remark = "由分享自动创建"});
}

std::int64_t findOrCreateServiceProduct(db::Queryer& db, std::string_view name_sent, double price) {
  const std::string name = trim_space(name_sent);
  if (name.empty()) return 0;
  return find_or_create_product_once(
      db, std::string(), name,
      {.unit = "项", .sale_price = price, .track_stock = 0, .remark = "配镜开单自动创建（虚拟服务）"});
}

}  // namespace orlu::core
