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
#include "base/psi_result.h"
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

// "已发放 %d 张卡（批次 %s）", data {batch_no, cards, csv}.
PsiResult PsiVipCardBatchIssue(int count, double amount, int valid_days, int card_len, std::string start_no,
                               std::string remark);
// "售卡成功", data the service's.
PsiResult PsiVipCardSell(std::string card_no, double amount, std::string password, std::string pay_method,
                         std::string remark);
// "已售出 %d 张卡", data {cards, duplicate}. A negative amount sells each card at its face value.
PsiResult PsiVipCardBatchSell(std::vector<std::string> card_nos, double amount, std::string password,
                              std::string pay_method, std::string remark);
// data the list of cards of the batch and status (either may be empty).
PsiResult PsiVipCardList(std::string batch_no, std::string status);
// data {state, logs} of one card.
PsiResult PsiVipCardSummary(std::string card_no);
// "充值成功", data the service's ({balance, refundable}).
PsiResult PsiVipCardRecharge(std::string card_no, double amount, double gift, std::string pay_method,
                             std::string remark);
// Charges the cards of a till payment one by one ("so-" + order number + "-"
// + card); at the first refusal the cards charged so far are recharged
// ("rev-so-" + order number + "-" + card) and the answer names the refused
// card and every card that could not be restored. "储值卡扣款成功", data
// [{card_no, amount, balance}].
PsiResult PsiVipCardPosPay(std::int64_t sales_order_id, std::vector<PsiVipCardPayLine> lines);
// Gives back the cards of a till payment whose sale did not complete, with
// the same keys as the payment's own compensation. "储值卡已冲正"; a failure
// names every card and amount not restored.
PsiResult PsiVipCardPosReverse(std::int64_t sales_order_id, std::vector<PsiVipCardPayLine> lines);
// "状态已更新", data the service's.
PsiResult PsiVipCardSetStatus(std::string card_no, std::string status, std::string remark);
// "已导出批次 %s 共 %d 张卡", data {batch_no, cards, csv}.
PsiResult PsiVipCardExportBatch(std::string batch_no);
// "退卡完成", data the service's ({refund_amount}).
PsiResult PsiVipCardRefund(std::string card_no, std::string reason);

}  // namespace orlu::pos
