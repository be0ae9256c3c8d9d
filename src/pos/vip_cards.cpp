#include "pos/vip_cards.h"

#include <fmt/format.h>

#include <optional>
#include <set>
#include <string>
#include <utility>

#include "base/app_log.h"
#include "base/device_id.h"
#include "base/numbers.h"
#include "base/text.h"
#include "cloud/cloud_json.h"
#include "cloud/http_client.h"
#include "cloud/permissions.h"
#include "cloud/session.h"
#include "pos/vip_book.h"
#include "pos/vip_wallet.h"

namespace orlu::pos {

namespace {

constexpr std::string_view kSignedOut = "储值卡为联网功能，请先登录云端账号";
constexpr std::string_view kUnreadable = "云端返回解析失败";
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// A card of a new batch as the service answers it.
struct IssuedCard {
  std::string card_no;
  std::string pin;
  double balance = 0;
};
ORLU_CLOUD_FIELDS(IssuedCard, card_no, pin, balance)

struct IssueReply {
  std::string batch_no;
  std::vector<IssuedCard> cards;
};
ORLU_CLOUD_FIELDS(IssueReply, batch_no, cards)

// A card of an exported batch.
struct ExportedCard {
  std::string card_no;
  std::string pin;
  double balance = 0;
  double face_value = 0;
  std::string status;
  std::string expire_at;
};
ORLU_CLOUD_FIELDS(ExportedCard, card_no, pin, balance, face_value, status, expire_at)

struct ExportReply {
  std::string batch_no;
  std::vector<ExportedCard> cards;
};
ORLU_CLOUD_FIELDS(ExportReply, batch_no, cards)

struct BatchSellReply {
  std::vector<Json> cards;
  bool duplicate = false;
};
ORLU_CLOUD_FIELDS(BatchSellReply, cards, duplicate)

// The reply's data when it is an object, else nothing.
Json object_or_null(const Json& data) { return data.is_object() ? data : Json(); }

// The list of the reply, [] when it has none.
Json list_of(const Json& data, const char* key) {
  auto it = data.find(key);
  return it != data.end() && it->is_array() ? *it : Json::array();
}

// A GET under "/api/vip/card/" with the login token: `path_and_query` after it.
Result<cloud::apiResp> card_get(const std::string& path_and_query) {
  const std::string token = cloud::loadSessionLocal();
  if (token.empty()) return fail(ErrorKind::refused, std::string(kSignedOut));
  auto reply = cloud::authGet(cloud::cloud_url("/api/vip/card/" + path_and_query), token);
  if (!reply) return fail(ErrorKind::remote, reply.error());
  if (!reply->success) return fail(ErrorKind::remote, reply->message);
  return std::move(*reply);
}

// A card operation whose answer is the service's data as it is.
Result<Json> plain_operation(std::string_view operation, Json body) {
  auto reply = vipCardCloud(operation, std::move(body));
  if (!reply) return std::unexpected(reply.error());
  return object_or_null(reply->data);
}

// The failure of a reply the service sent but that cannot be read.
std::unexpected<Error> unreadable() { return fail(ErrorKind::remote, std::string(kUnreadable)); }

// The refusal of the caller's values.
std::unexpected<Error> invalid(std::string_view message) {
  return fail(ErrorKind::invalid_input, std::string(message));
}

// The sales order's number; "订单不存在" when there is no such order.
Result<std::string> order_number(std::int64_t sales_order_id) {
  auto db = psiVipDB();
  if (!db) return std::unexpected(db.error());
  auto row = (*db)->QueryRow("SELECT order_no FROM sales_order WHERE id = ?", {sales_order_id});
  if (!row) return std::unexpected(row.error());
  if (!*row) return fail(ErrorKind::not_found, "订单不存在");
  return (*row)->get_text(0);
}

// Every line names a card and an amount above 0.
bool lines_complete(const std::vector<PsiVipCardPayLine>& lines) {
  for (const auto& line : lines) {
    if (trim_space(line.card_no).empty() || !(line.amount > 0)) return false;
  }
  return true;
}

constexpr std::string_view kLinesIncomplete = "储值卡支付需填写卡号且金额大于 0";
constexpr std::string_view kAmountOutOfRange = "金额超出允许范围";

// A card's charge and its reversal are keyed by order and card number, so a
// card on two lines of one payment would be charged once and reported paid
// twice; such a payment is refused before anything is sent.
std::optional<std::string> repeated_card(const std::vector<PsiVipCardPayLine>& lines) {
  std::set<std::string> seen;
  for (const auto& line : lines) {
    std::string card = trim_space(line.card_no);
    if (!seen.insert(card).second) return card;
  }
  return std::nullopt;
}

std::string repeated_card_message(const std::string& card) {
  return fmt::format("卡 {} 在多行中重复，请合并为一行", card);
}

// Why the lines of a till payment cannot be sent, or none.
std::optional<std::string> lines_refusal(const std::vector<PsiVipCardPayLine>& lines) {
  if (!lines_complete(lines)) return std::string(kLinesIncomplete);
  for (const auto& line : lines) {
    if (!within_line_limit(line.amount)) return std::string(kAmountOutOfRange);
  }
  if (auto card = repeated_card(lines)) return repeated_card_message(*card);
  return std::nullopt;
}

// What the card's ledger on the service shows charged for the order (the
// consumptions carrying its number), or none when the ledger cannot be read.
std::optional<double> charged_for_order(const std::string& card_no, const std::string& order_no) {
  auto reply = card_get("summary?card_no=" + cloud::query_escape(card_no));
  if (!reply || !reply->data.is_object()) return std::nullopt;
  auto logs = reply->data.find("logs");
  if (logs == reply->data.end() || !logs->is_array()) return std::nullopt;
  double charged = 0;
  for (const auto& row : *logs) {
    if (!row.is_object() || row.value("biz_type", Json()) != "consume" || row.value("order_no", Json()) != order_no) {
      continue;
    }
    double amount = 0;
    if (cloud::read_value(row.value("amount", Json()), amount)) charged -= amount;
  }
  return charged;
}

// The answer for a charge the service took for a repeat of an earlier
// request of the order: it booked nothing now, so the line is not paid.
std::string repeated_charge_message(const std::string& card_no, const std::string& order_no, double amount) {
  auto earlier = charged_for_order(card_no, order_no);
  if (!earlier) {
    return fmt::format("卡 {} 已为单号 {} 提交过扣款，云端按重复请求处理，本次 ¥{:.2f} 未扣款", card_no, order_no,
                       amount);
  }
  return fmt::format("卡 {} 已为单号 {} 扣款 ¥{:.2f}，云端按重复请求处理，本次 ¥{:.2f} 未扣款", card_no, order_no,
                     *earlier, amount);
}

struct Charged {
  std::string card_no;
  double amount = 0;
};

// Recharges what the till charged from one card for the order. On failure
// the log gets the card and the amount (never the PIN) and the answer is the
// text to show: "冲正失败：卡 " and the card number, " ¥" and the amount with
// two decimals, then "，请手工充值".
std::optional<std::string> compensate(const std::string& order_no, const Charged& card) {
  auto reply = vipCardCloud("recharge", {{"card_no", card.card_no},
                                         {"amount", card.amount},
                                         {"request_id", "rev-so-" + order_no + "-" + card.card_no},
                                         {"remark", "POS 支付失败冲正 " + order_no}});
  if (reply) return std::nullopt;
  psiLog("[储值卡] 冲正失败 单号={} 卡号={} 金额={:.2f}: {}", order_no, card.card_no, card.amount,
         reply.error().message);
  return fmt::format("冲正失败：卡 {} ¥{:.2f}，请手工充值", card.card_no, card.amount);
}

}  // namespace

Result<cloud::apiResp> vipCardCloud(std::string_view operation, Json body) {
  const std::string token = cloud::loadSessionLocal();
  if (token.empty()) return fail(ErrorKind::refused, std::string(kSignedOut));
  if (!body.is_object()) body = Json::object();
  if (!body.contains("device_id")) body["device_id"] = getDeviceID();
  if (!body.contains("operator_name")) body["operator_name"] = cloud::psiCurrentOperator().name;
  auto reply = cloud::authPost(cloud::cloud_url("/api/vip/card/" + std::string(operation)), body, token);
  if (!reply) return fail(ErrorKind::remote, reply.error());
  if (!reply->success) return fail(ErrorKind::remote, reply->message);
  return std::move(*reply);
}

std::string vip_card_issue_csv(const std::string& batch_no, const Json& cards) {
  std::string csv(kBom);
  csv += "批次,卡号,卡密,面额\n";
  for (const auto& card : cloud::read_lenient<std::vector<IssuedCard>>(cards)) {
    csv += fmt::format("{},{},{},{:.2f}\n", batch_no, card.card_no, card.pin, card.balance);
  }
  return csv;
}

std::string vip_card_export_csv(const std::string& batch_no, const Json& cards) {
  std::string csv(kBom);
  csv += "批次,卡号,卡密,面额,余额,状态,有效期至\n";
  for (const auto& card : cloud::read_lenient<std::vector<ExportedCard>>(cards)) {
    csv += fmt::format("{},{},{},{:.2f},{:.2f},{},{}\n", batch_no, card.card_no, card.pin, card.face_value,
                       card.balance, card.status, card.expire_at);
  }
  return csv;
}

Result<PsiVipCardBatch> vip_card_batch_issue(int count, double amount, int valid_days, int card_len,
                                             std::string start_no, std::string remark) {
  ORLU_RETURN_IF_ERROR(vip_require(kVipEdit));
  if (count <= 0) return invalid("发卡数量必须大于 0");
  if (amount < 0) return invalid("面额不能为负");
  if (!within_line_limit(amount)) return invalid(kAmountOutOfRange);
  auto reply = vipCardCloud("batch-issue", {{"count", count},
                                            {"amount", amount},
                                            {"valid_days", valid_days},
                                            {"card_len", card_len},
                                            {"start_no", trim_space(start_no)},
                                            {"remark", std::move(remark)},
                                            {"request_id", vipRequestID("issue")}});
  if (!reply) return std::unexpected(reply.error());
  auto issued = cloud::read_strict<IssueReply>(reply->data);
  if (!issued) return unreadable();
  // The strict reading holds the same cards as the list.
  Json cards = list_of(reply->data, "cards");
  std::string csv = vip_card_issue_csv(issued->batch_no, cards);
  return PsiVipCardBatch{issued->batch_no, std::move(cards), std::move(csv)};
}

Result<Json> vip_card_sell(std::string card_no, double amount, std::string password, std::string pay_method,
                           std::string remark) {
  ORLU_RETURN_IF_ERROR(vip_require(kVipEdit));
  // A negative amount stands for the card's face value.
  if (!within_line_limit(amount)) return invalid(kAmountOutOfRange);
  const std::string card = trim_space(card_no);
  return plain_operation("sell", {{"card_no", card},
                                  {"amount", amount},
                                  {"password", trim_space(password)},
                                  {"pay_method", std::move(pay_method)},
                                  {"remark", std::move(remark)},
                                  {"request_id", vipRequestID("sell-" + card)}});
}

Result<PsiVipCardsSold> vip_card_batch_sell(std::vector<std::string> card_nos, double amount, std::string password,
                                            std::string pay_method, std::string remark) {
  ORLU_RETURN_IF_ERROR(vip_require(kVipEdit));
  Json cards = Json::array();
  for (const auto& no : card_nos) {
    std::string card = trim_space(no);
    if (!card.empty()) cards.push_back(std::move(card));
  }
  if (cards.empty()) return invalid("请选择要售出的卡");
  if (!within_line_limit(amount)) return invalid(kAmountOutOfRange);
  auto reply = vipCardCloud("batch-sell", {{"card_nos", std::move(cards)},
                                           {"amount", amount},
                                           {"password", trim_space(password)},
                                           {"pay_method", std::move(pay_method)},
                                           {"remark", std::move(remark)},
                                           {"request_id", vipRequestID("bsell")}});
  if (!reply) return std::unexpected(reply.error());
  auto sold = cloud::read_strict<BatchSellReply>(reply->data);
  if (!sold) return unreadable();
  for (const auto& card : sold->cards) {
    if (!card.is_object()) return unreadable();
  }
  return PsiVipCardsSold{list_of(reply->data, "cards"), sold->duplicate};
}

Result<Json> vip_card_list(std::string batch_no, std::string status) {
  std::string query;
  for (const auto& [key, value] :
       {std::pair{"batch_no", trim_space(batch_no)}, std::pair{"status", trim_space(status)}}) {
    if (value.empty()) continue;
    if (!query.empty()) query += '&';
    query += fmt::format("{}={}", key, cloud::query_escape(value));
  }
  auto reply = card_get("list?" + query);
  if (!reply) return std::unexpected(reply.error());
  return reply->data.is_array() ? reply->data : Json();
}

Result<Json> vip_card_summary(std::string card_no) {
  auto reply = card_get("summary?card_no=" + cloud::query_escape(trim_space(card_no)));
  if (!reply) return std::unexpected(reply.error());
  return object_or_null(reply->data);
}

Result<Json> vip_card_recharge(std::string card_no, double amount, double gift, std::string pay_method,
                               std::string remark) {
  ORLU_RETURN_IF_ERROR(vip_require(kVipEdit));
  if (!(amount > 0)) return invalid("充值金额必须大于 0");
  // A negative gift would take money off the card under the name of a recharge.
  if (gift < 0) return invalid("赠送金额不能为负");
  if (!within_line_limit(amount) || !within_line_limit(gift)) return invalid(kAmountOutOfRange);
  const std::string card = trim_space(card_no);
  return plain_operation("recharge", {{"card_no", card},
                                      {"amount", amount},
                                      {"gift", gift},
                                      {"pay_method", std::move(pay_method)},
                                      {"remark", std::move(remark)},
                                      {"request_id", vipRequestID("cr-" + card)}});
}

Result<std::vector<PsiVipCardPaid>> vip_card_pos_pay(std::int64_t sales_order_id,
                                                     std::vector<PsiVipCardPayLine> lines) {
  auto order_no = order_number(sales_order_id);
  if (!order_no) return std::unexpected(order_no.error());
  if (auto refusal = lines_refusal(lines)) return invalid(*refusal);

  std::vector<Charged> charged;
  std::vector<PsiVipCardPaid> paid;
  for (const auto& line : lines) {
    const std::string card = trim_space(line.card_no);
    auto reply = vipCardCloud("consume", {{"card_no", card},
                                          {"pin", trim_space(line.pin)},
                                          {"amount", line.amount},
                                          {"order_no", *order_no},
                                          {"request_id", "so-" + *order_no + "-" + card},
                                          {"remark", "POS 储值卡支付 " + *order_no}});
    // A request key booked before is answered with the earlier reply and
    // flagged; nothing was charged by this call.
    const bool repeated = reply && reply->data.is_object() && reply->data.value("duplicate", Json()) == true;
    if (!reply || repeated) {
      std::string message = repeated ? repeated_charge_message(card, *order_no, line.amount)
                                     : fmt::format("卡 {} 扣款失败：{}", card, reply.error().message);
      for (const auto& done : charged) {
        if (auto unrestored = compensate(*order_no, done)) message += "；" + *unrestored;
      }
      // A repeat the service recognised holds the charge already booked.
      return fail(repeated ? ErrorKind::conflict : reply.error().kind, std::move(message));
    }
    double balance = 0;
    if (reply->data.is_object()) (void)cloud::read_value(reply->data.value("balance", Json()), balance);
    charged.push_back({card, line.amount});
    paid.push_back({card, line.amount, balance});
  }
  return paid;
}

Status vip_card_pos_reverse(std::int64_t sales_order_id, std::vector<PsiVipCardPayLine> lines) {
  auto order_no = order_number(sales_order_id);
  if (!order_no) return std::unexpected(order_no.error());
  if (auto refusal = lines_refusal(lines)) return invalid(*refusal);
  std::string unrestored;
  for (const auto& line : lines) {
    if (auto failed = compensate(*order_no, {trim_space(line.card_no), line.amount})) {
      if (!unrestored.empty()) unrestored += "；";
      unrestored += *failed;
    }
  }
  if (!unrestored.empty()) return fail(ErrorKind::remote, std::move(unrestored));
  return {};
}

Result<Json> vip_card_set_status(std::string card_no, std::string status, std::string remark) {
  ORLU_RETURN_IF_ERROR(vip_require(kVipEdit));
  const std::string card = trim_space(card_no);
  return plain_operation("status", {{"card_no", card},
                                    {"status", std::move(status)},
                                    {"remark", std::move(remark)},
                                    {"request_id", vipRequestID("st-" + card)}});
}

Result<PsiVipCardBatch> vip_card_export_batch(std::string batch_no) {
  ORLU_RETURN_IF_ERROR(vip_require(kVipEdit));
  const std::string batch = trim_space(batch_no);
  if (batch.empty()) return invalid("缺少批次号");
  auto reply = card_get("export?batch_no=" + cloud::query_escape(batch));
  if (!reply) return std::unexpected(reply.error());
  auto exported = cloud::read_strict<ExportReply>(reply->data);
  if (!exported) return unreadable();
  const std::string answered = exported->batch_no.empty() ? batch : exported->batch_no;
  // The strict reading holds the same cards as the list.
  Json cards = list_of(reply->data, "cards");
  std::string csv = vip_card_export_csv(answered, cards);
  return PsiVipCardBatch{answered, std::move(cards), std::move(csv)};
}

Result<Json> vip_card_refund(std::string card_no, std::string reason) {
  ORLU_RETURN_IF_ERROR(vip_require(kVipEdit));
  if (trim_space(reason).empty()) return invalid("请填写退卡原因");
  const std::string card = trim_space(card_no);
  return plain_operation(
      "refund", {{"card_no", card}, {"remark", std::move(reason)}, {"request_id", vipRequestID("rf-" + card)}});
}

}  // namespace orlu::pos
