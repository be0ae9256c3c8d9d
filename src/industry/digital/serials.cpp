/*
 * Keeps the serial register's rows in step with documents and serves three page actions on it. The
 * writers set_serial_state, sell_serial and take_in_serial take the caller's Queryer, so they run
 * inside the completing document's transaction and fail it by returning an error; each stamps
 * updated_at with the local time. The actions batch_create_sn, search_sn and
 * list_warranty_expiring work through db::Database, and the batch writes inside its own
 * transaction. Dates are kept as YYYY-MM-DD text, sometimes followed by a time, so the queries
 * compare them as strings, and day_of turns them into calendar days only to count the days left.
 */
#include "industry/digital/serials.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/dates.h"
#include "base/json.h"
#include "base/text.h"
#include "db/queryer.h"
#include "db/tx_helpers.h"
#include "industry/action_params.h"

namespace orlu::industry::digital {

namespace {

inline constexpr const char* kSearchEmpty = "请输入序列号/IMEI";
inline constexpr const char* kBatchEmpty = "商品ID和SN列表不能为空";

// The horizon of the warranty list when none is asked for.
constexpr std::int64_t kDefaultDaysAhead = 30;
// Far enough for any warranty, near enough that the date keeps four digits.
constexpr std::int64_t kLongestDaysAhead = 2'000'000;

// The calendar day of a YYYY-MM-DD text.
std::optional<std::chrono::sys_days> day_of(std::string_view ymd) {
  // Any text that is_ymd rejects gives no day. Otherwise the digits are read at fixed places:
  // "2026-03-05" gives year 2026 from 0..3, month 3 from 5..6 and day 5 from 8..9.
  if (!is_ymd(ymd)) return std::nullopt;
  auto number = [&](std::size_t from, std::size_t len) {
    int v = 0;
    for (std::size_t i = from; i < from + len; ++i) v = v * 10 + (ymd[i] - '0');
    return v;
  };
  return std::chrono::sys_days(std::chrono::year(number(0, 4)) / number(5, 2) / number(8, 2));
}

// The longest serial number or IMEI the register takes.
constexpr std::size_t kLongestSerial = 64;

// Why a serial number or second IMEI of a batch cannot be entered, or none.
std::optional<std::string> serial_refusal(std::string_view number) {
  // Counts the bytes of the view, not characters, so a 65-byte number is refused even if it shows
  // fewer characters.
  if (number.size() > kLongestSerial) {
    return fmt::format("序列号/IMEI 过长（最多 {} 个字符）", kLongestSerial);
  }
  for (unsigned char c : number) {
    // Refuses bytes below 0x20, which include tab and newline, and 0x7f. Bytes from 0x80 upward
    // pass.
    if (c < 0x20 || c == 0x7f) return std::string("序列号/IMEI 不能含有控制字符");
  }
  return std::nullopt;
}

// Drops the counts of a successful statement, so callers of set_serial_state and take_in_serial
// cannot tell whether any row changed.
Status executed(const Result<db::ExecResult>& done) {
  if (!done) return std::unexpected(done.error());
  return {};
}

}  // namespace

std::string serial_state_label(std::string_view state) {
  static constexpr std::pair<std::string_view, std::string_view> kLabels[] = {
      {kSerialInStock, "在库"}, {kSerialAssembled, "已组装"}, {kSerialSold, "已售"},
      {"returned", "已退"},     {"repairing", "维修中"},      {"scrapped", "报废"},
  };
  for (const auto& [word, label] : kLabels) {
    if (word == state) return std::string(label);
  }
  // States missing from the table, such as disassembled and transferred_out, come back as stored;
  // only an empty state becomes 未知.
  return state.empty() ? std::string("未知") : std::string(state);
}

Status set_serial_state(db::Queryer& tx, std::string_view sn, std::string_view state, const SerialColumns& also) {
  if (sn.empty()) return {};
  // The statement puts no condition on the current state, so any transition is written. A number
  // missing from the register matches no row and still returns success. COALESCE keeps the stored
  // value wherever a parameter is NULL, which is how the members of also left unset keep their
  // columns.
  return executed(
      tx.Exec("UPDATE sn_tracking SET status = ?, updated_at = ?, "
              "assembly_order_id = COALESCE(?, assembly_order_id), "
              "disassembly_order_id = COALESCE(?, disassembly_order_id), "
              "warehouse_id = COALESCE(?, warehouse_id), "
              "customer_id = COALESCE(?, customer_id), "
              "sale_date = COALESCE(?, sale_date) "
              "WHERE sn = ?",
              {state, local_datetime(now()), also.assembly_order_id, also.disassembly_order_id, also.warehouse_id,
               also.customer_id, also.sale_date, sn}));
}

Status sell_serial(db::Queryer& tx, std::string_view sn, std::int64_t customer_id, std::string_view sale_date) {
  if (sn.empty()) return {};
  // Only a number in stock is handed out. The change and its condition are
  // one statement of the caller's write transaction, so of two documents
  // selling one number only the first finds it in stock. Every expression
  // reads the row as it was, so the end is only filled where there was none.
  auto sold = tx.Exec(
      "UPDATE sn_tracking SET status = ?1, customer_id = ?2, sale_date = ?3, "
      "warranty_start = substr(?3, 1, 10), "
      "warranty_end = CASE WHEN warranty_months > 0 AND COALESCE(warranty_end, '') = '' "
      "THEN COALESCE(date(substr(?3, 1, 10), '+' || warranty_months || ' months'), '') "
      "ELSE warranty_end END, "
      "updated_at = ?4 WHERE sn = ?5 AND status = ?6",
      {kSerialSold, customer_id, sale_date, local_datetime(now()), sn, kSerialInStock});
  if (!sold) return std::unexpected(sold.error());
  // One changed row means the number was in stock and is now sold. Zero rows leaves two cases, an
  // unknown number or one in another state, and reading the row tells them apart.
  if (sold->rows_affected > 0) return {};
  auto held = tx.QueryRow("SELECT COALESCE(status, '') FROM sn_tracking WHERE sn = ?", {sn});
  if (!held) return std::unexpected(held.error());
  // A number the register does not know changes nothing there.
  if (!*held) return {};
  return fail(
      fmt::format("序列号 {} 当前状态为「{}」，不在库，不能售出", sn, serial_state_label((*held)->get_text(0))));
}

Status take_in_serial(db::Queryer& tx, std::string_view sn, std::int64_t product_id, std::string_view imei2,
                      std::int64_t warehouse_id) {
  if (sn.empty()) return {};
  const std::string stamp = local_datetime(now());
  // created_at and updated_at share ?6, so a new row gets one stamp for both. On conflict only
  // status, warehouse_id and updated_at change, so a returning device keeps its product, second
  // IMEI, customer, sale date and warranty columns.
  return executed(
      tx.Exec("INSERT INTO sn_tracking (product_id, sn, imei2, status, warehouse_id, created_at, updated_at) "
              "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6) "
              "ON CONFLICT(sn) DO UPDATE SET status = excluded.status, warehouse_id = excluded.warehouse_id, "
              "updated_at = excluded.updated_at",
              {product_id, sn, imei2, kSerialInStock, warehouse_id, stamp}));
}

std::string serial_batch_text(const SerialBatch& batch) {
  return fmt::format("录入 {} 个，重复跳过 {} 个", batch.entered, batch.skipped);
}

Result<std::vector<SNRecord>> search_sn(db::Database& db, const SearchText& p) {
  if (p.search.empty()) return fail(ErrorKind::invalid_input, kSearchEmpty);
  const std::string pattern = like_pattern(p.search);
  // ?1 is bound once and tested against both the serial and the second IMEI. ESCAPE makes a
  // backslash in the pattern turn the next % or _ into a literal character. The LEFT JOINs keep
  // numbers whose product or customer row is missing, with empty names. The select's column order
  // must stay in step with the indexes read below.
  auto rows = db.Query(
      "SELECT s.id, s.product_id, COALESCE(p.name, ''), s.sn, COALESCE(s.imei2, ''), COALESCE(s.status, ''), "
      "s.purchase_order_id, COALESCE(s.purchase_date, ''), s.sales_order_id, s.assembly_order_id, "
      "s.disassembly_order_id, s.customer_id, COALESCE(c.name, ''), COALESCE(s.sale_date, ''), s.warranty_months, "
      "COALESCE(s.warranty_start, ''), COALESCE(s.warranty_end, ''), s.warehouse_id, COALESCE(s.remark, ''), "
      "COALESCE(s.created_at, '') "
      "FROM sn_tracking s LEFT JOIN product p ON p.id = s.product_id "
      "LEFT JOIN partner c ON c.id = s.customer_id "
      "WHERE s.sn LIKE ?1 ESCAPE '\\' OR s.imei2 LIKE ?1 ESCAPE '\\' ORDER BY s.id DESC",
      {pattern});
  if (!rows) return std::unexpected(rows.error());
  std::vector<SNRecord> list;
  for (const auto& r : *rows) {
    list.push_back(SNRecord{
        .id = r.get_int(0),
        .product_id = r.get_int(1),
        .product_name = r.get_text(2),
        .sn = r.get_text(3),
        .imei2 = r.get_text(4),
        .status = r.get_text(5),
        .purchase_order_id = r.get_int(6),
        .purchase_date = r.get_text(7),
        .sales_order_id = r.get_int(8),
        .assembly_order_id = r.get_int(9),
        .disassembly_order_id = r.get_int(10),
        .customer_id = r.get_int(11),
        .customer_name = r.get_text(12),
        .sale_date = r.get_text(13),
        .warranty_months = r.get_int(14),
        .warranty_start = r.get_text(15),
        .warranty_end = r.get_text(16),
        .warehouse_id = r.get_int(17),
        .remark = r.get_text(18),
        .created_at = r.get_text(19),
    });
  }
  return list;
}

Result<SerialBatch> batch_create_sn(db::Database& db, const SerialBatchParams& p) {
  if (p.product_id == 0 || p.sn_list.empty()) return fail(ErrorKind::invalid_input, kBatchEmpty);
  if (p.warranty_months < 0) return fail(ErrorKind::invalid_input, "质保月数不能为负");

  // Every entry is checked before anything is written.
  struct Entry {
    std::string sn;
    std::string imei2;
  };
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < p.sn_list.size(); ++i) {
    // Blank entries are dropped without being counted, and the second IMEI is matched by position:
    // sn_list [" A1 ", "", "B2"] with imei2_list ["X"] gives A1 with X, and B2 with an empty
    // second IMEI.
    std::string sn = trim_space(p.sn_list[i]);
    if (sn.empty()) continue;
    std::string imei2 = i < p.imei2_list.size() ? trim_space(p.imei2_list[i]) : std::string();
    for (const std::string* number : {&sn, &imei2}) {
      if (auto refusal = serial_refusal(*number)) return fail(ErrorKind::invalid_input, *refusal);
    }
    entries.push_back({std::move(sn), std::move(imei2)});
  }
  // Checked before the transaction, so an unknown product writes nothing and the error reports its
  // id.
  auto product = db::has_row(db, "SELECT 1 FROM product WHERE id = ?", {p.product_id});
  if (!product) return std::unexpected(product.error());
  if (!*product) return fail(ErrorKind::invalid_input, fmt::format("商品不存在（ID {}）", p.product_id));

  // One transaction for the whole batch: a failure other than a number
  // already registered enters nothing.
  const std::string today = local_date(now());
  SerialBatch batch;
  auto done = db::in_transaction(db, [&](db::Tx& tx) -> Status {
    for (const auto& entry : entries) {
      // ON CONFLICT(sn) DO NOTHING absorbs only a duplicate serial, including one repeated within
      // this batch, which then counts as skipped. Any other failure ends the lambda. The purchase
      // date is today's local date, taken once for every row.
      auto inserted = tx.Exec(
          "INSERT INTO sn_tracking (product_id, sn, imei2, status, purchase_order_id, purchase_date, warehouse_id, "
          "warranty_months) VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(sn) DO NOTHING",
          {p.product_id, entry.sn, entry.imei2, kSerialInStock, p.purchase_order_id, today, p.warehouse_id,
           p.warranty_months});
      if (!inserted) return std::unexpected(inserted.error());
      if (inserted->rows_affected == 1) ++batch.entered;
      else ++batch.skipped;
    }
    return {};
  });
  if (!done) {
    // Keeps the error's kind and prefixes its message with the note that no number was entered.
    return fail(done.error().kind, fmt::format("录入失败，未录入任何序列号：{}", done.error().message));
  }
  return batch;
}

Result<std::vector<WarrantyRecord>> list_warranty_expiring(db::Database& db, const WarrantyParams& p) {
  // Zero or a negative value means the 30-day default, and the cap keeps the cast to int below in
  // range. With days_ahead 7 on 2026-03-01 the last day is 2026-03-08; if add_days fails, the
  // window shrinks to today alone.
  std::int64_t days_ahead = p.days_ahead <= 0 ? kDefaultDaysAhead : p.days_ahead;
  days_ahead = std::min(days_ahead, kLongestDaysAhead);
  const std::string today = local_date(now());
  const std::string last = add_days(today, static_cast<int>(days_ahead)).value_or(today);

  // Dates compare as text, which orders YYYY-MM-DD values correctly. With ?2 bound to 1 the OR is
  // always true, which drops the lower bound and adds warranties that have already ended; with 0,
  // only ends from today onward pass. Only rows in state 'sold' are listed.
  auto rows = db.Query(
      "SELECT s.id, s.sn, COALESCE(s.imei2, ''), s.product_id, COALESCE(p.name, ''), s.customer_id, "
      "COALESCE(c.name, ''), COALESCE(c.phone, ''), COALESCE(s.warranty_start, ''), s.warranty_end, "
      "s.warranty_months, COALESCE(s.sale_date, ''), s.status "
      "FROM sn_tracking s LEFT JOIN product p ON p.id = s.product_id "
      "LEFT JOIN partner c ON c.id = s.customer_id "
      "WHERE s.status = 'sold' AND s.warranty_end IS NOT NULL AND s.warranty_end <> '' "
      "AND s.warranty_end <= ?1 AND (?2 OR s.warranty_end >= ?3) "
      "ORDER BY s.warranty_end ASC",
      {last, p.include_expired ? 1 : 0, today});
  if (!rows) return std::unexpected(rows.error());

  const auto today_day = day_of(today);
  std::vector<WarrantyRecord> list;
  for (const auto& r : *rows) {
    WarrantyRecord record{
        .id = r.get_int(0),
        .sn = r.get_text(1),
        .imei2 = r.get_text(2),
        .product_id = r.get_int(3),
        .product_name = r.get_text(4),
        .customer_id = r.get_int(5),
        .customer_name = r.get_text(6),
        .customer_phone = r.get_text(7),
        .warranty_start = r.get_text(8),
        .warranty_end = r.get_text(9),
        .warranty_months = r.get_int(10),
        .sale_date = r.get_text(11),
        .status = r.get_text(12),
    };
    // Only the first ten characters are parsed, so an end stored with a time still counts. For
    // example, today 2026-03-01 and an end of 2026-03-15 give 14; a warranty that has already
    // ended gives a negative count, and an unreadable date leaves 0.
    const auto end_day = day_of(std::string_view(record.warranty_end).substr(0, 10));
    if (end_day && today_day) record.days_left = (*end_day - *today_day).count();
    list.push_back(std::move(record));
  }
  return list;
}

}  // namespace orlu::industry::digital
