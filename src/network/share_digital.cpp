// Quotes from bill-of-materials templates and assembly confirmations of the
// digital-products module, shared as cloud links.
#include <fmt/format.h>

#include <utility>

#include "books/current_book.h"
#include "db/database.h"
#include "db/tx_helpers.h"
#include "network/share.h"
#include "sync/merchant_name.h"

namespace orlu {

namespace {

// One quote line: the component's product name (empty when the product is
// gone), the component type in the code's place, no unit.
Json quote_item(const db::Row& row, double price, double amount) {
  // Price and amount come from the caller rather than the row, so one line shape serves both
  // documents: the template quote prices at the product's sale price, while the assembly
  // confirmation keeps the stored cost and amount.
  return Json{{"product_name", row.get_text("product_name")},
              {"product_code", row.get_text("component_type")},
              {"unit", ""},
              {"quantity", row.get_double("quantity")},
              {"price", price},
              {"amount", amount},
              {"remark", row.get_text("remark")}};
}

// The head shared by both documents; its totals arrive already worked out, so the payload never
// sums its items.
Json quote_payload(std::string order_no, std::string order_date, double total_amount, double total_qty,
                   std::string remark, Json items) {
  return Json{{"order_no", std::move(order_no)}, {"order_date", std::move(order_date)}, {"total_amount", total_amount},
              {"total_qty", total_qty},          {"remark", std::move(remark)},         {"items", std::move(items)}};
}

// Templates and assembly orders live in the tables of the digital-products
// module; a book without the module has none to share.
constexpr const char* kNoDigitalModule = "当前账套未启用3C数码行业插件，无法分享装机单据";

// A failed read is told by the database's own text alone.
std::unexpected<Error> read_failure(const Error& e) { return fail(ErrorKind::storage, e.message, e.detail); }

// True when the table exists or when sqlite_master cannot be read; only a read that succeeds and
// finds no row refuses the share.
bool digital_table(db::Queryer& db, const char* table) {
  auto found = db::has_row(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", {table});
  // An unreadable schema is left to the reads that follow.
  return !found || *found;
}

}  // namespace

Result<ShareLink> share_bom_quote(std::int64_t template_id, const std::string& passcode) {
  auto db = books::psiGetDB();
  if (!db) return std::unexpected(db.error());
  if (!digital_table(**db, "bom_template")) return fail(ErrorKind::refused, kNoDigitalModule);
  auto head = (*db)->QueryRow(
      "SELECT name, description, total_cost, suggest_price, created_at FROM bom_template WHERE id = ?", {template_id});
  // A missing template is told apart from a failed read: the failed read carries the database's
  // text, the missing row "模板不存在".
  if (!head) return read_failure(head.error());
  if (!*head) return fail(ErrorKind::not_found, "模板不存在");
  auto lines = (*db)->Query(
      "SELECT COALESCE(p.name, '') AS product_name, i.component_type, i.quantity, "
      "COALESCE(p.sale_price, 0) AS sale_price, i.remark FROM bom_template_item i "
      "LEFT JOIN product p ON p.id = i.product_id WHERE i.template_id = ? ORDER BY i.id",
      {template_id});
  if (!lines) return read_failure(lines.error());
  Json items = Json::array();
  double total_qty = 0;
  double sum = 0;
  for (const auto& row : *lines) {
    double price = row.get_double("sale_price");
    double amount = row.get_double("quantity") * price;
    items.push_back(quote_item(row, price, amount));
    total_qty += row.get_double("quantity");
    sum += amount;
  }
  const db::Row& t = **head;
  // A positive suggested price stands as the total. Zero or a negative value falls back to the sum
  // of line amounts, so with suggest_price 0 the example total is 600.
  double suggest = t.get_double("suggest_price");
  ShareRequest request;
  request.doc_type = "bom_quote";
  // Templates carry no order number in this query, so the number shared is built from the id:
  // template 7 gives "BOM7".
  request.title = "装机报价单 " + t.get_text("name");
  request.payload = quote_payload(fmt::format("BOM{}", template_id), t.get_text("created_at"),
                                  suggest > 0 ? suggest : sum, total_qty, t.get_text("description"), std::move(items));
  request.merchant_name = sync::getMerchantName();
  request.passcode = passcode;
  return share_document(request);
}

// Follows the same path as the template quote, with three differences. Lines keep their stored
// cost_price and amount. The total is the order's sale_price however the lines add up. The
// customer goes along as counterparty, blank when the partner is gone.
Result<ShareLink> share_assembly_confirm(std::int64_t assembly_id, const std::string& passcode) {
  auto db = books::psiGetDB();
  if (!db) return std::unexpected(db.error());
  if (!digital_table(**db, "assembly_order")) return fail(ErrorKind::refused, kNoDigitalModule);
  auto head = (*db)->QueryRow(
      "SELECT a.order_no, a.assembly_date, a.sale_price, a.remark, COALESCE(p.name, '') AS customer_name "
      "FROM assembly_order a LEFT JOIN partner p ON p.id = a.customer_id WHERE a.id = ?",
      {assembly_id});
  if (!head) return read_failure(head.error());
  if (!*head) return fail(ErrorKind::not_found, "组装单不存在");
  auto lines = (*db)->Query(
      "SELECT COALESCE(p.name, '') AS product_name, i.component_type, i.quantity, i.cost_price, i.amount, "
      "i.remark FROM assembly_order_item i LEFT JOIN product p ON p.id = i.product_id "
      "WHERE i.order_id = ? ORDER BY i.id",
      {assembly_id});
  if (!lines) return read_failure(lines.error());
  Json items = Json::array();
  double total_qty = 0;
  for (const auto& row : *lines) {
    // Only total_qty is summed here; line amounts never feed the total.
    items.push_back(quote_item(row, row.get_double("cost_price"), row.get_double("amount")));
    total_qty += row.get_double("quantity");
  }
  const db::Row& a = **head;
  ShareRequest request;
  request.doc_type = "assembly_confirm";
  request.title = "装机配置确认单 " + a.get_text("order_no");
  request.counterparty_name = a.get_text("customer_name");
  request.payload = quote_payload(a.get_text("order_no"), a.get_text("assembly_date"), a.get_double("sale_price"),
                                  total_qty, a.get_text("remark"), std::move(items));
  request.merchant_name = sync::getMerchantName();
  request.passcode = passcode;
  return share_document(request);
}

}  // namespace orlu
