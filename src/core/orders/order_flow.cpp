#include "core/orders/order_flow.h"

#include <fmt/format.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/clock.h"
#include "core/documents/document_hooks.h"
#include "core/documents/numbering.h"
#include "core/master_data/master_data.h"

namespace orlu::core::order_flow {

namespace {

// The order's audit status read through the transaction; "订单不存在" when
// there is no such order.
Result<std::int64_t> audit_status(db::Queryer& tx, const OrderKind& kind, std::int64_t id) {
  auto row = tx.QueryRow(fmt::format("SELECT COALESCE(audit_status, 0) FROM {} WHERE id = ?", kind.header_table), {id});
  if (!row) return std::unexpected(row.error());
  if (!*row) return fail(ErrorKind::not_found, kNoOrder);
  return (*row)->get_int(0);
}

Status set_audit_status(db::Queryer& tx, const OrderKind& kind, std::int64_t id, int status) {
  return run(tx, fmt::format("UPDATE {} SET audit_status = ? WHERE id = ?", kind.header_table), {status, id});
}

// Puts `prefix` before the error's text; the text reads as ours, the kind
// stays.
Status prefixed(Status s, std::string_view prefix) {
  if (s) return s;
  return fail(s.error().kind, std::string(prefix) + s.error().message, s.error().detail);
}

// An approval's one conflict is an order approved already: a conflict its
// steps answer reaches the caller as a refusal, its text unchanged.
Status no_conflict(Status s) {
  if (s || s.error().kind != ErrorKind::conflict) return s;
  return fail(ErrorKind::refused, s.error());
}

Result<std::vector<StockLine>> stock_lines(db::Queryer& tx, const OrderKind& kind, std::int64_t id) {
  auto rows =
      tx.Query(fmt::format("SELECT i.product_id, COALESCE(p.name, ''), i.quantity, i.price, "
                           "CASE WHEN i.unit_factor IS NULL OR i.unit_factor = 0 THEN 1 ELSE i.unit_factor END, "
                           "COALESCE(p.track_stock, 1) "
                           "FROM {} i LEFT JOIN product p ON p.id = i.product_id WHERE i.order_id = ? ORDER BY i.id",
                           kind.line_table),
               {id});
  if (!rows) return std::unexpected(rows.error());
  std::vector<StockLine> lines;
  lines.reserve(rows->size());
  for (const auto& r : *rows) {
    lines.push_back(
        {r.get_int(0), r.get_text(1), r.get_double(2), r.get_double(3), r.get_double(4), r.get_int(5) != 0});
  }
  return lines;
}

Status delete_lines(db::Queryer& tx, const OrderKind& kind, std::int64_t id) {
  return run(tx, fmt::format("DELETE FROM {} WHERE order_id = ?", kind.line_table), {id});
}

// The stock undo, the batch undo and the SKU-stock undo of the order, inside
// its transaction.
Status undo_movements(db::Queryer& tx, const OrderKind& kind, std::int64_t id) {
  ORLU_RETURN_IF_ERROR(psiReverseStock(tx, kind.biz_type, id));
  ORLU_RETURN_IF_ERROR(prefixed(hooks::Reverse(tx, kind.biz_type, id), "回滚批次失败："));
  return hooks::reverse_sku_stock(tx, kind.biz_type, id);
}

// Candidates beyond this many are not worth looking up one by one: so many
// orders hold the keyword that reading the newest orders in turn finds the
// 200 to show sooner.
constexpr std::size_t kIndexedCandidates = 5000;

// The number of characters of UTF-8 text; none for malformed text or text
// holding a NUL.
std::optional<std::size_t> utf8_chars(std::string_view s) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < s.size(); ++chars) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t len = 0;
    char32_t cp = 0;
    if (b == 0) return std::nullopt;
    if (b < 0x80) {
      len = 1;
      cp = b;
    } else if ((b & 0xE0) == 0xC0) {
      len = 2;
      cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      len = 3;
      cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      len = 4;
      cp = b & 0x07;
    } else {
      return std::nullopt;
    }
    if (i + len > s.size()) return std::nullopt;
    for (std::size_t k = 1; k < len; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates and code points beyond Unicode.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kSmallest[len] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return std::nullopt;
    i += len;
  }
  return chars;
}

// The last `chars` characters of valid UTF-8 text (all of it when shorter).
std::string_view utf8_tail(std::string_view s, std::size_t chars) {
  std::size_t start = s.size();
  while (start > 0 && chars > 0) {
    --start;
    if ((static_cast<unsigned char>(s[start]) & 0xC0) != 0x80) --chars;
  }
  return s.substr(start);
}

// Order numbers are a prefix, a date and a daily sequence: their first
// characters are shared by most orders and their last ones tell them apart.
// The number index is asked for the keyword's last characters only; the
// candidates are compared with the whole keyword afterwards.
constexpr std::size_t kNumberTailChars = 7;

// The keyword as one phrase of a full-text query: between double quotes,
// each double quote in it doubled.
std::string fts_phrase(std::string_view keyword) {
  std::string phrase = "\"";
  for (char c : keyword) {
    if (c == '"') phrase += '"';
    phrase += c;
  }
  phrase += '"';
  return phrase;
}

// Whether the trigram indexes can look the keyword up: UTF-8 text without
// NUL of three characters or more.
bool indexable(std::string_view keyword) {
  const auto chars = utf8_chars(keyword);
  return chars && *chars >= db::kTrigramChars;
}

// The ids of the candidates (an id may come twice): the orders of the
// number, then those of each partner of the name. `number` and `name` are
// the numbers of the parameters that carry the two phrases of
// candidate_phrases; the headers are "c" here.
std::string candidate_select(const OrderKind& kind, int number, int name) {
  return fmt::format(
      "SELECT rowid FROM {0} WHERE {0} MATCH ?{4} UNION ALL "
      "SELECT c.id FROM {1} JOIN {2} c ON c.{3} = {1}.rowid WHERE {1} MATCH ?{5}",
      kind.number_search.search_table, db::kPartnerNameSearch.search_table, kind.header_table, kind.party_column,
      number, name);
}

// The phrases asked of the number index and of the name index.
std::pair<std::string, std::string> candidate_phrases(std::string_view keyword) {
  return {fts_phrase(utf8_tail(keyword, kNumberTailChars)), fts_phrase(keyword)};
}

}  // namespace

std::optional<std::vector<std::int64_t>> indexed_candidates(db::Queryer& db, const OrderKind& kind,
                                                            std::string_view keyword, std::size_t limit) {
  if (!indexable(keyword)) return std::nullopt;
  auto [number, name] = candidate_phrases(keyword);
  auto rows = db.Query(candidate_select(kind, 1, 2) + " LIMIT ?3",
                       {number, name, limit == 0 ? std::int64_t{-1} : static_cast<std::int64_t>(limit)});
  if (!rows) return std::nullopt;
  std::vector<std::int64_t> ids;
  ids.reserve(rows->size());
  for (const auto& r : *rows) ids.push_back(r.get_int(0));
  return ids;
}

KeywordFilter keyword_filter(db::Queryer& db, const OrderKind& kind, const std::string& keyword, KeywordMatch how) {
  if (keyword.empty()) return {};
  KeywordFilter filter{" AND (o.order_no LIKE ?1 ESCAPE '\\' OR pt.name LIKE ?1 ESCAPE '\\')", {like_pattern(keyword)}};
  if (how == KeywordMatch::kScan || !indexable(keyword)) return filter;
  auto [number, name] = candidate_phrases(keyword);
  // Counted first, up to one beyond the limit: an index that cannot be read
  // or a keyword held by too many orders leaves the scan.
  auto counted = query_int(db, "SELECT COUNT(*) FROM (" + candidate_select(kind, 1, 2) + " LIMIT ?3)",
                           {number, name, static_cast<std::int64_t>(kIndexedCandidates) + 1});
  if (!counted) return filter;
  if (how == KeywordMatch::kAuto && *counted > static_cast<std::int64_t>(kIndexedCandidates)) return filter;
  // Only the candidates are read, each compared with the pattern as above.
  filter.sql += " AND o.id IN (" + candidate_select(kind, 2, 3) + ")";
  filter.params.emplace_back(std::move(number));
  filter.params.emplace_back(std::move(name));
  return filter;
}

std::string line_select(const OrderKind& kind) {
  return fmt::format(
      "SELECT i.id AS id, i.order_id AS order_id, i.product_id AS product_id, {}"
      "COALESCE(p.name, '') AS product_name, COALESCE(p.code, '') AS product_code, "
      "COALESCE(NULLIF(i.unit, ''), NULLIF(p.unit, ''), '') AS unit, "
      "CASE WHEN i.unit_factor IS NULL OR i.unit_factor = 0 THEN 1 ELSE i.unit_factor END AS unit_factor, "
      "i.quantity AS quantity, i.price AS price, i.amount AS amount, i.remark AS remark "
      "FROM {} i LEFT JOIN product p ON p.id = i.product_id WHERE i.order_id = ? ORDER BY i.id",
      kind.line_columns, kind.line_table);
}

Result<std::vector<std::int64_t>> existing_products(db::Queryer& db, const std::vector<std::int64_t>& ids) {
  std::vector<std::int64_t> found;
  if (ids.empty()) return found;
  Json wanted = Json::array();
  for (std::int64_t id : ids) wanted.push_back(id);
  auto rows =
      db.Query("SELECT id FROM product WHERE id IN (SELECT value FROM json_each(?)) ORDER BY id", {to_text(wanted)});
  if (!rows) return std::unexpected(rows.error());
  found.reserve(rows->size());
  for (const auto& r : *rows) found.push_back(r.get_int(0));
  return found;
}

double line_amount(double quantity, double price, double amount) {
  const bool wrong_sign = quantity > 0 ? amount <= 0 : amount >= 0;
  return round2(wrong_sign ? quantity * price : amount);
}

cloud::Operator stamp_new_order(db::Queryer& tx, const OrderKind& kind, std::string& order_no,
                                std::string& order_date) {
  order_no = psiNextOrderNo(tx, kind.prefix, kind.header_table);
  if (order_date.empty()) order_date = local_date(now());
  return cloud::psiCurrentOperator();
}

Status save_order(db::Database& db, const OrderKind& kind, std::int64_t id, const std::vector<OrderAllocation>& batches,
                  const std::function<Result<std::int64_t>(db::Tx&)>& write_header,
                  const std::function<Status(db::Tx&, std::int64_t id)>& write_lines) {
  return in_transaction(db, [&](db::Tx& tx) -> Status {
    if (id != 0) {
      auto status = audit_status(tx, kind, id);
      if (!status) return std::unexpected(status.error());
      if (*status == 1) return fail(ErrorKind::refused, "已审核单据不可修改，请先反审核");
    }
    auto saved_id = write_header(tx);
    if (!saved_id) return std::unexpected(saved_id.error());
    if (id != 0) ORLU_RETURN_IF_ERROR(delete_lines(tx, kind, id));
    ORLU_RETURN_IF_ERROR(write_lines(tx, *saved_id));
    return prefixed(hooks::SaveOrderAllocations(tx, kind.biz_type, *saved_id, batches), "保存批次分配失败：");
  });
}

Status approve_order(db::Database& db, const OrderKind& kind, std::int64_t id, const BookLines& book) {
  return in_transaction(db, [&](db::Tx& tx) -> Status {
    auto header =
        tx.QueryRow(fmt::format("SELECT COALESCE(audit_status, 0), COALESCE(warehouse_id, 0) FROM {} WHERE id = ?",
                                kind.header_table),
                    {id});
    if (!header) return std::unexpected(header.error());
    if (!*header) return fail(ErrorKind::not_found, kNoOrder);
    if ((*header)->get_int(0) == 1) return fail(ErrorKind::conflict, "单据已审核，请勿重复审核");
    const std::int64_t warehouse_id = (*header)->get_int(1);
    if (warehouse_id == 0) return fail(kind.no_warehouse);
    auto lines = stock_lines(tx, kind, id);
    if (!lines) return std::unexpected(lines.error());
    if (lines->empty()) return fail("单据无明细，无法审核");
    ORLU_RETURN_IF_ERROR(no_conflict(book(tx, id, warehouse_id, *lines)));
    ORLU_RETURN_IF_ERROR(no_conflict(hooks::on_sku_stock_approve(tx, kind.biz_type, id, warehouse_id)));
    return set_audit_status(tx, kind, id, 1);
  });
}

Status book_line(db::Queryer& tx, const OrderKind& kind, std::int64_t id, std::int64_t warehouse_id,
                 std::int64_t product_id, double movement, int direction, double journal_quantity, double cost) {
  ORLU_RETURN_IF_ERROR(prefixed(psiUpdateStockE(tx, product_id, warehouse_id, movement, cost), "更新库存失败："));
  return prefixed(
      run(tx,
          "INSERT INTO stock_log (biz_type, biz_id, product_id, warehouse_id, direction, quantity, price) "
          "VALUES (?, ?, ?, ?, ?, ?, ?)",
          {kind.biz_type, id, product_id, warehouse_id, direction, ledger_quantity(journal_quantity), cost}),
      "写库存流水失败：");
}

Status unapprove_order(db::Database& db, const OrderKind& kind, std::int64_t id) {
  return in_transaction(db, [&](db::Tx& tx) -> Status {
    auto status = audit_status(tx, kind, id);
    if (!status) return std::unexpected(status.error());
    if (*status == 0) return fail(ErrorKind::conflict, "单据未审核，无需反审核");
    ORLU_RETURN_IF_ERROR(undo_movements(tx, kind, id));
    return set_audit_status(tx, kind, id, 0);
  });
}

Status delete_order(db::Database& db, const OrderKind& kind, std::int64_t id,
                    const std::function<Status(db::Tx&)>& first) {
  return in_transaction(db, [&](db::Tx& tx) -> Status {
    if (first) ORLU_RETURN_IF_ERROR(first(tx));
    ORLU_RETURN_IF_ERROR(undo_movements(tx, kind, id));
    ORLU_RETURN_IF_ERROR(
        run(tx, "DELETE FROM order_item_batch WHERE biz_type = ? AND order_id = ?", {kind.biz_type, id}));
    ORLU_RETURN_IF_ERROR(delete_lines(tx, kind, id));
    if (!kind.salesmen_table.empty()) {
      ORLU_RETURN_IF_ERROR(run(tx, fmt::format("DELETE FROM {} WHERE order_id = ?", kind.salesmen_table), {id}));
    }
    return run(tx, fmt::format("DELETE FROM {} WHERE id = ?", kind.header_table), {id});
  });
}

}  // namespace orlu::core::order_flow
