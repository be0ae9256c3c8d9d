// The statement of every open receivable and payable with one party, shared
// as a cloud link.
#include <utility>

#include "base/clock.h"
#include "books/company_profile.h"
#include "books/current_book.h"
#include "core/finance/payments.h"
#include "db/database.h"
#include "network/share.h"
#include "sync/merchant_name.h"

namespace orlu {

namespace {

// Adds the rows of `list` (a receivables or payables answer) of exactly
// `party_name`, each with its lines, as records of `kind`; a failed list
// adds nothing.
void add_records(Result<std::vector<core::PsiReceivableItem>> list, const std::string& party_name,
                 const std::string& kind, Json& records) {
  if (!list) return;
  for (auto& item : *list) {
    // Only an exact match of the party name counts; a name differing in spacing or case is left
    // out.
    if (item.party_name != party_name) continue;
    // The kind overwrites biz_type so the statement's totals can split unpaid amounts between
    // receivable and payable.
    item.biz_type = kind;
    Json record = item;
    auto lines = loadStatementOrderItems(kind, item.order_id);
    // The "items" key is added only when lines were found, so an order whose lines can't be read
    // still appears, without them.
    if (!lines.empty()) record["items"] = lines;
    records.push_back(std::move(record));
  }
}

}  // namespace

// Any biz_type other than "purchase" reads sales lines. Without a book, or on a failed query, the
// list is empty. A line's unit is its own unless blank, then the product's.
std::vector<statementShareItem> loadStatementOrderItems(const std::string& biz_type, std::int64_t order_id) {
  std::vector<statementShareItem> out;
  auto db = books::psiGetDB();
  if (!db) return out;
  const bool purchase = biz_type == "purchase";
  auto rows =
      (*db)->Query(purchase ? "SELECT COALESCE(p.name, '') AS product_name, COALESCE(p.code, '') AS product_code, "
                              "COALESCE(NULLIF(i.unit, ''), p.unit, '') AS unit, i.quantity, i.price, i.amount "
                              "FROM purchase_order_item i LEFT JOIN product p ON p.id = i.product_id "
                              "WHERE i.order_id = ? ORDER BY i.id"
                            : "SELECT COALESCE(p.name, '') AS product_name, COALESCE(p.code, '') AS product_code, "
                              "COALESCE(NULLIF(i.unit, ''), p.unit, '') AS unit, i.quantity, i.price, i.amount "
                              "FROM sales_order_item i LEFT JOIN product p ON p.id = i.product_id "
                              "WHERE i.order_id = ? ORDER BY i.id",
                   {order_id});
  if (!rows) return out;
  for (const auto& row : *rows) {
    out.push_back({row.get_text("product_name"), row.get_text("product_code"), row.get_text("unit"),
                   row.get_double("quantity"), row.get_double("price"), row.get_double("amount")});
  }
  return out;
}

std::string statementMerchantName() {
  // The company name from the book's profile wins over the synced merchant name whenever it is
  // set.
  if (auto info = books::company_info(); info && !info->company_name.empty()) return info->company_name;
  return sync::getMerchantName();
}

// Totals are summed from the records themselves, and the unpaid part splits by biz_type, so a
// party that both buys and sells shows both sides. Example: a sales record unpaid 100 and a
// purchase record unpaid 40 give recv_unpaid 100 and pay_unpaid 40. Without an open book all
// totals are 0.
Json statement_share_payload(const std::string& party_name, const std::string& generated_at) {
  Json records = Json::array();
  if (auto db = books::psiGetDB()) {
    add_records(core::list_receivables(**db), party_name, "sales", records);
    add_records(core::list_payables(**db), party_name, "purchase", records);
  }
  double total = 0;
  double paid = 0;
  double recv_unpaid = 0;
  double pay_unpaid = 0;
  for (const Json& r : records) {
    total += r.value("total_amount", 0.0);
    paid += r.value("paid_amount", 0.0);
    (r.value("biz_type", "") == "purchase" ? pay_unpaid : recv_unpaid) += r.value("unpaid_amount", 0.0);
  }
  return Json{{"party_name", party_name}, {"generated_at", generated_at}, {"records", std::move(records)},
              {"total_amount", total},    {"paid_amount", paid},          {"recv_unpaid", recv_unpaid},
              {"pay_unpaid", pay_unpaid}};
}

Result<ShareLink> share_statement(const std::string& party_name, const std::string& passcode) {
  // Only a fully empty name is refused; a name of spaces passes and matches no record.
  if (party_name.empty()) return fail(ErrorKind::invalid_input, "往来单位不能为空");
  ShareRequest request;
  request.doc_type = "statement";
  request.title = "对账单 " + party_name;
  request.payload = statement_share_payload(party_name, local_datetime(now()));
  request.merchant_name = statementMerchantName();
  request.counterparty_name = party_name;
  request.passcode = passcode;
  return share_document(request);
}

}  // namespace orlu
