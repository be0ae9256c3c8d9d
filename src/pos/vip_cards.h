#pragma once
// Anonymous stored-value cards. The cards, their PINs, balances and ledgers
// live only on the cloud service; the book keeps nothing of them. Every
// operation needs a signed-in cloud account.
//
// Issuing, selling, recharging, changing the status, exporting a batch (it
// answers the PINs) and refunding need "vip.edit"; the till's payment and
// its reversal, the list and the card summary are open.
//
// PINs are sent in request bodies only and never written to the log.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "cloud/cloud_client.h"

namespace orlu::pos {

// One card of a till payment.
struct PsiVipCardPayLine {
  std::string card_no;
  std::string pin;
  double amount = 0;
};
ORLU_JSON_FIELDS(PsiVipCardPayLine, card_no, pin, amount)

// Posts `body` to "/api/vip/card/" + `operation` with the login token,
// adding `device_id` and `operator_name` when the body lacks them. Errors:
// nobody signed in "储值卡为联网功能，请先登录云端账号" (nothing sent), the
// network, the service's refusal with its message unchanged.
[[nodiscard]] Result<cloud::apiResp> vipCardCloud(std::string_view operation, Json body);

// The printing list of a new batch: byte-order mark, "批次,卡号,卡密,面额",
// one row per card ({card_no, pin, balance}).
std::string vip_card_issue_csv(const std::string& batch_no, const Json& cards);
// The printing list of an exported batch: byte-order mark,
// "批次,卡号,卡密,面额,余额,状态,有效期至", one row per card.
std::string vip_card_export_csv(const std::string& batch_no, const Json& cards);

// A batch of cards with its printing list: the cards as the service lists
// them and the CSV text.
struct PsiVipCardBatch {
  std::string batch_no;
  Json cards;
  std::string csv;
};
ORLU_JSON_FIELDS(PsiVipCardBatch, batch_no, cards, csv)

// The cards a batch sale sold, as the service lists them, and whether the
// service took the request for a repeat.
struct PsiVipCardsSold {
  Json cards;
  bool duplicate = false;
};
ORLU_JSON_FIELDS(PsiVipCardsSold, cards, duplicate)

// One card charged by a till payment, with its balance after.
struct PsiVipCardPaid {
  std::string card_no;
  double amount = 0;
  double balance = 0;
};
ORLU_JSON_FIELDS(PsiVipCardPaid, card_no, amount, balance)

// Where the service's answer is passed on as it is (Json), it is its object
// (or list), null when it sent none.
[[nodiscard]] Result<PsiVipCardBatch> vip_card_batch_issue(int count, double amount, int valid_days, int card_len,
                                                           std::string start_no, std::string remark);
[[nodiscard]] Result<Json> vip_card_sell(std::string card_no, double amount, std::string password,
                                         std::string pay_method, std::string remark);
// A negative amount sells each card at its face value.
[[nodiscard]] Result<PsiVipCardsSold> vip_card_batch_sell(std::vector<std::string> card_nos, double amount,
                                                          std::string password, std::string pay_method,
                                                          std::string remark);
// The cards of the batch and status (either may be empty).
[[nodiscard]] Result<Json> vip_card_list(std::string batch_no, std::string status);
// {state, logs} of one card.
[[nodiscard]] Result<Json> vip_card_summary(std::string card_no);
// The service's {balance, refundable}.
[[nodiscard]] Result<Json> vip_card_recharge(std::string card_no, double amount, double gift, std::string pay_method,
                                             std::string remark);
// Charges the cards of a till payment one by one ("so-" + order number + "-"
// + card); at the first refusal the cards charged so far are recharged
// ("rev-so-" + order number + "-" + card) and the failure names the refused
// card and every card that could not be restored.
[[nodiscard]] Result<std::vector<PsiVipCardPaid>> vip_card_pos_pay(std::int64_t sales_order_id,
                                                                   std::vector<PsiVipCardPayLine> lines);
// Gives back the cards of a till payment whose sale did not complete, with
// the same keys as the payment's own compensation; a failure names every
// card and amount not restored.
[[nodiscard]] Status vip_card_pos_reverse(std::int64_t sales_order_id, std::vector<PsiVipCardPayLine> lines);
[[nodiscard]] Result<Json> vip_card_set_status(std::string card_no, std::string status, std::string remark);
[[nodiscard]] Result<PsiVipCardBatch> vip_card_export_batch(std::string batch_no);
// The service's {refund_amount}.
[[nodiscard]] Result<Json> vip_card_refund(std::string card_no, std::string reason);

}  // namespace orlu::pos
