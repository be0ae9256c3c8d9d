/*
 * Exports the book's members as CSV text and imports members from such a text. The export writes a
 * byte-order mark, a fixed header and one row per member in id order. The import parses the text
 * and finds columns by their trimmed header text through Table. If the file sets stored value or
 * points while nobody is signed in, it refuses the whole file before writing anything. Otherwise
 * it handles each data row on its own. import_row updates the member with the same phone or
 * inserts a new one. book_wallet_targets then books the gap between the file's values and the
 * cached ones as a single adjustment at the cloud service. Problems with a row go into the tally
 * and do not stop the import.
 */
#include "pos/vip_member_csv.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/csv_text.h"
#include "base/numbers.h"
#include "base/text.h"
#include "cloud/session.h"
#include "pos/vip_book.h"
#include "pos/vip_levels.h"
#include "pos/vip_members.h"
#include "pos/vip_wallet.h"

namespace orlu::pos {

namespace {

// The order must match the fields written by vip_member_export_csv. Every column the import reads
// has a header here, so an exported file can be imported back.
const std::vector<std::string> kExportHeader = {"会员号", "卡号", "姓名", "手机号", "性别",     "生日", "微信",
                                                "等级",   "标签", "备注", "状态",   "储值余额", "积分", "累计消费"};

constexpr std::string_view kWalletNeedsSignIn =
    "导入文件含储值余额/积分列，余额类入账需联网：请先登录云端账号后重试，或删除该两列后仅导入档案";

// This is the inverse of the import, which reads anything other than 男 or 女 as 0.
std::string gender_word(int gender) {
  if (gender == 1) return "男";
  if (gender == 2) return "女";
  return "";
}

// Any other status exports as empty text, which the import reads back as 正常 (1).
std::string status_word(int status) {
  if (status == 1) return "正常";
  if (status == 0) return "冻结";
  return "";
}

// The decimal number at the start of `text` (sign, digits with an optional
// fraction, an optional exponent), the rest ignored; none when the text does
// not begin with one or its value is not finite.
std::optional<double> leading_decimal(std::string_view text) {
  // For example, "12.5元" gives 12.5 and "1e5x" gives 100000; "abc" and "1e999" give none.
  std::size_t i = 0;
  auto digits = [&] {
    const std::size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i - from;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  // At least one digit is needed before or after the point, so ".", "+" and "-." give none.
  if (mantissa == 0) return std::nullopt;
  std::size_t end = i;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // The end moves past the exponent only when it has digits, so "3e+" reads as 3.
    if (digits() > 0) end = i;
  }
  std::string_view number = text.substr(0, end);
  // std::from_chars takes no leading '+'; a '-' is kept.
  if (number.front() == '+') number.remove_prefix(1);
  double value = 0;
  auto [stop, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (ec != std::errc() || stop != number.data() + number.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The optionally signed whole number at the start of `text`, the rest
// ignored; none when the text does not begin with one or it does not fit.
std::optional<std::int64_t> leading_integer(std::string_view text) {
  // For example, "120分" gives 120 and "-5" gives -5. "--5" gives none because unsigned from_chars
  // refuses a sign, and a magnitude too large for uint64 gives none as well.
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (ec != std::errc() || end == text.data()) return std::nullopt;
  constexpr auto kMax = static_cast<std::uint64_t>(INT64_MAX);
  if (negative) {
    // This is unsigned arithmetic, so kMax + 1 cannot overflow. "-9223372036854775808" maps
    // straight to INT64_MIN, with no negation that could overflow.
    if (magnitude > kMax + 1) return std::nullopt;
    return magnitude == kMax + 1 ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
  }
  if (magnitude > kMax) return std::nullopt;
  return static_cast<std::int64_t>(magnitude);
}

// The data rows of an import read by header text.
class Table {
 public:
  explicit Table(const CsvRecord& header) {
    // A header text that repeats: the later column wins.
    for (std::size_t i = 0; i < header.size(); ++i) columns_[trim_space(header[i])] = i;
  }
  bool has(std::string_view name) const { return columns_.contains(std::string(name)); }
  // The trimmed cell; empty for a column the header lacks or a short record.
  std::string cell(const CsvRecord& record, std::string_view name) const {
    auto it = columns_.find(std::string(name));
    if (it == columns_.end() || it->second >= record.size()) return {};
    return trim_space(record[it->second]);
  }

 private:
  std::map<std::string, std::size_t> columns_;
};

// Books the difference between the file's stored value and points and the
// member's cached ones as one adjustment at the service.
void book_wallet_targets(db::Database& db, std::int64_t member_id, int row_no, const std::string& balance_cell,
                         const std::string& points_cell, PsiVipMemberImport& tally) {
  // When both cells are empty nothing is booked and no error is added; a single empty cell leaves
  // its delta at 0.
  if (balance_cell.empty() && points_cell.empty()) return;
  auto cached = db.QueryRow("SELECT COALESCE(balance,0), COALESCE(points,0) FROM vip_member WHERE id=?", {member_id});
  if (!cached || !*cached) {
    // A query error and a missing member each produce their own message.
    const std::string why = cached ? "会员不存在" : cached.error().message;
    tally.errors.push_back(fmt::format("第{}行：余额/积分入账失败：{}", row_no, why));
    return;
  }
  const double cached_balance = (*cached)->get_double(0);
  const std::int64_t cached_points = (*cached)->get_int(1);

  // The file gives target values, not increments. A bad balance or points cell skips the whole
  // adjustment for the row, even when the other cell is valid.
  double balance_delta = 0;
  if (!balance_cell.empty()) {
    auto target = leading_decimal(balance_cell);
    if (!target) {
      tally.errors.push_back(fmt::format("第{}行：储值余额格式错误，已跳过", row_no));
      return;
    }
    // Money is kept in cents: a cached balance that differs from the file
    // only by the noise of binary fractions is no difference.
    balance_delta = round2(*target - cached_balance);
  }
  std::int64_t points_delta = 0;
  if (!points_cell.empty()) {
    auto target = leading_integer(points_cell);
    // For example, file 500 and cached 320 give 180. A difference that does not fit an int64 is
    // refused as a format error.
    if (!target || __builtin_sub_overflow(*target, cached_points, &points_delta)) {
      tally.errors.push_back(fmt::format("第{}行：积分格式错误，已跳过", row_no));
      return;
    }
  }
  // When the file already matches the cache, no request is sent and booked does not grow.
  if (balance_delta == 0 && points_delta == 0) return;

  // Both deltas travel in one request, with the request id built from the member id.
  auto booked = vipCloudOp(db, member_id, "adjust",
                           {{"balance_delta", balance_delta},
                            {"points_delta", points_delta},
                            {"remark", "导入期初余额/积分"},
                            {"request_id", vipRequestID("imp-" + std::to_string(member_id))}});
  if (!booked) {
    tally.errors.push_back(fmt::format("第{}行：余额/积分入账失败：{}", row_no, booked.error().message));
    return;
  }
  ++tally.booked;
}

void import_row(db::Database& db, const Table& table, const CsvRecord& record, int row_no, bool signed_in,
                PsiVipMemberImport& tally) {
  // Rows without a name, blank lines included, are counted as skipped and give no message.
  const std::string name = table.cell(record, "姓名");
  if (name.empty()) {
    ++tally.skipped;
    return;
  }
  const std::string phone = table.cell(record, "手机号");
  const std::string member_no = table.cell(record, "会员号");
  const std::string card_no = table.cell(record, "卡号");
  const std::string gender_cell = table.cell(record, "性别");
  const int gender = gender_cell == "男" ? 1 : gender_cell == "女" ? 2 : 0;
  const std::string birthday = table.cell(record, "生日");
  const std::string wechat = table.cell(record, "微信");
  const std::string tags = table.cell(record, "标签");
  const std::string remark = table.cell(record, "备注");
  // Any status other than 冻结, empty included, imports as 1.
  const int status = table.cell(record, "状态") == "冻结" ? 0 : 1;

  std::int64_t level_id = 0;
  if (const std::string level = table.cell(record, "等级"); !level.empty()) {
    auto found = db.QueryRow("SELECT id FROM vip_level WHERE name=?", {level});
    if (found && *found) {
      level_id = (*found)->get_int(0);
    } else {
      // The row still goes on, with level_id 0, so the level comes from spending on insert and is
      // left alone on update.
      tally.errors.push_back(fmt::format("第{}行：等级「{}」不存在，已按自动等级处理", row_no, level));
    }
  }

  std::int64_t existing = 0;
  // Members are matched by phone only. A row whose phone is empty, unknown or fails the lookup is
  // inserted as a new member.
  if (!phone.empty()) {
    auto found = db.QueryRow("SELECT id FROM vip_member WHERE phone=?", {phone});
    if (found && *found) existing = (*found)->get_int(0);
  }

  std::int64_t member_id = 0;
  if (existing >= 1) {
    // The card number is replaced only when the file gives one, but the other fields are
    // overwritten even with empty cells. The phone and member number are kept.
    std::string sql =
        "UPDATE vip_member SET card_no=CASE WHEN ?<>'' THEN ? ELSE card_no END, name=?, gender=?, birthday=?, "
        "wechat=?, tags=?, remark=?, status=?, updated_at=datetime('now','localtime')";
    db::Params params = {card_no, card_no, name, gender, birthday, wechat, tags, remark, status};
    // The level and its lock change only when the file names an existing level, which is then
    // locked.
    if (level_id > 0) {
      sql += ", level_id=?, level_locked=1";
      params.emplace_back(level_id);
    }
    sql += " WHERE id=?";
    params.emplace_back(existing);
    if (auto done = db.Exec(sql, params); !done) {
      tally.errors.push_back(fmt::format("第{}行：{}", row_no, done.error().message));
      return;
    }
    member_id = existing;
    ++tally.updated;
  } else {
    std::string number = member_no;
    // The file's member number comes first; without one, the number source depends on whether
    // someone is signed in.
    if (number.empty()) number = signed_in ? vipTempMemberNo(db) : vipNextLocalMemberNo(db);
    // A new member without a named level gets the level for spending 0 and stays unlocked.
    const std::int64_t level = level_id > 0 ? level_id : vipAutoLevel(db, 0);
    const int locked = level_id > 0 ? 1 : 0;
    auto inserted = db.Exec(
        "INSERT INTO vip_member (member_no, card_no, name, phone, gender, birthday, wechat, level_id, level_locked, "
        "tags, remark, status, source) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'import')",
        {number, card_no, name, phone, gender, birthday, wechat, level, locked, tags, remark, status});
    if (!inserted) {
      tally.errors.push_back(fmt::format("第{}行：{}", row_no, inserted.error().message));
      return;
    }
    // If this lookup fails, member_id stays 0 and the wallet cells are not booked, though the row
    // counts as created.
    auto found = db.QueryRow("SELECT id FROM vip_member WHERE member_no=?", {number});
    if (found && *found) member_id = (*found)->get_int(0);
    ++tally.created;
  }
  if (member_id >= 1) {
    book_wallet_targets(db, member_id, row_no, table.cell(record, "储值余额"), table.cell(record, "积分"), tally);
  }
}

}  // namespace

Result<PsiVipMemberExport> vip_member_export_csv() {
  ORLU_RETURN_IF_ERROR(vip_require(kVipEdit));
  auto db = psiVipDB();
  if (!db) return std::unexpected(db.error());
  auto rows = (*db)->Query(std::string(kVipMemberSelect) + " ORDER BY m.id ASC");
  if (!rows) return std::unexpected(rows.error());
  // The byte-order mark comes first; strip_utf8_bom removes it again on import.
  std::string csv(kUtf8Bom);
  csv += csv_line(kExportHeader);
  int count = 0;
  for (const auto& row : *rows) {
    const PsiVipMember m = scanVipMember(row);
    // Balance and total spending are written with two decimals.
    csv += csv_line({m.member_no, m.card_no, m.name, m.phone, gender_word(m.gender), m.birthday, m.wechat, m.level_name,
                     m.tags, m.remark, status_word(m.status), fmt::format("{:.2f}", m.balance),
                     std::to_string(m.points), fmt::format("{:.2f}", m.total_spent)});
    ++count;
  }
  return PsiVipMemberExport{std::move(csv), count};
}

Result<PsiVipMemberImport> vip_member_import_csv(std::string text) {
  ORLU_RETURN_IF_ERROR(vip_require(kVipEdit));
  auto db = psiVipDB();
  if (!db) return std::unexpected(db.error());

  auto records = parse_csv(strip_utf8_bom(text));
  if (!records) return fail(ErrorKind::invalid_input, "CSV 解析失败: " + records.error().message);
  // A file with only a header is refused.
  if (records->size() < 2) return fail(ErrorKind::invalid_input, "文件无数据行");
  const Table table(records->front());
  if (!table.has("姓名")) return fail(ErrorKind::invalid_input, "缺少必填列：姓名");

  // Stored value and points live at the service: a file that sets them is
  // refused whole, before any row is written, while nobody is signed in.
  const bool signed_in = !cloud::loadSessionLocal().empty();
  // The scan stops at the first row that sets stored value or points: without a session the file
  // is refused, and with one the scan ends.
  for (std::size_t i = 1; i < records->size(); ++i) {
    const CsvRecord& record = (*records)[i];
    if (table.cell(record, "储值余额").empty() && table.cell(record, "积分").empty()) continue;
    if (!signed_in) return fail(ErrorKind::refused, std::string(kWalletNeedsSignIn));
    break;
  }

  PsiVipMemberImport tally;
  for (std::size_t i = 1; i < records->size(); ++i) {
    // Row numbers count CSV records, with the header as record 1, so the first data row is row 2.
    import_row(**db, table, (*records)[i], static_cast<int>(i) + 1, signed_in, tally);
  }

  return tally;
}

// errors is null when there are none; otherwise it is the list of messages.
void to_json(Json& j, const PsiVipMemberImport& done) {
  j = Json{{"created", done.created},
           {"updated", done.updated},
           {"skipped", done.skipped},
           {"errors", done.errors.empty() ? Json() : Json(done.errors)}};
}

}  // namespace orlu::pos
