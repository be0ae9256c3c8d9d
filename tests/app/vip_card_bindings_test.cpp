// The bound card and compliance operations: who may call which, and the
// till's calls left open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "app/bindings.h"
#include "books/current_book.h"
#include "cloud/session.h"
#include "core/orders/sales_orders.h"
#include "support/binding_fixture.h"
#include "support/order_fixture.h"

namespace orlu {
namespace {

template <class Base>
using WithCardTable = testing::WithBindings<Base, register_vip_card_bindings>;

// The card table on the fixture that has a book and a fake cloud service.
class VipCardBindings : public WithCardTable<testing::OrderCloudTest> {
 protected:
  // The base setup runs first; then the fake service holds card 5001 in batch B1, active, with its
  // pin, a face value and balance of 100.
  void SetUp() override {
    WithCardTable<testing::OrderCloudTest>::SetUp();
    testing::FakeCloud::VipCard card;
    card.card_no = "5001";
    card.pin = "9527";
    card.batch_no = "B1";
    card.status = "active";
    card.face_value = card.balance = 100;
    cloud_.set_vip_card(card);
  }
  // The operations that need "vip.edit", with arguments the service accepts.
  static std::vector<std::pair<std::string, Json>> guarded() {
    // The order here matches the expected answers in HoldersOfTheEditRightReachTheService.
    return {
        {"PsiVipCardBatchIssue", Json::array({1, 50, 0, 0, "", ""})},
        {"PsiVipCardSell", Json::array({"5001", 10, "", "cash", ""})},
        {"PsiVipCardBatchSell", Json::array({Json::array({"5001"}), -1, "", "cash", ""})},
        {"PsiVipCardRecharge", Json::array({"5001", 10, 0, "cash", ""})},
        {"PsiVipCardSetStatus", Json::array({"5001", "active", ""})},
        {"PsiVipCardExportBatch", Json::array({"B1"})},
        {"PsiVipCardRefund", Json::array({"5001", "原因"})},
        {"PsiVipComplianceAccept", Json::array()},
    };
  }
};

// A viewer is refused each guarded operation before any request leaves, so the service has seen
// only the login; listing, summary, compliance status and the till's pay and reverse stay open.
TEST_F(VipCardBindings, MoneyAndPinsNeedTheEditRightAndTheTillsCallsStayOpen) {
  sign_in_member({"vip.view"}, "all");
  for (const auto& [name, args] : guarded()) {
    EXPECT_EQ(call(name, args), Json({{"success", false}, {"message", "没有操作权限: vip.edit"}})) << name;
  }
  EXPECT_EQ(cloud_.received().size(), 1u) << "only the login";

  EXPECT_EQ(call("PsiVipCardList", Json::array({"B1", ""}))["data"].size(), 1u);
  EXPECT_EQ(call("PsiVipCardSummary", Json::array({"5001"}))["success"], true);
  EXPECT_EQ(call("PsiVipComplianceStatus", Json::array())["data"]["accepted"], false);
  const Json lines = Json::array({{{"card_no", "5001"}, {"pin", "9527"}, {"amount", 10}}});
  // With order 99999, which does not exist, pay and reverse stop at the order lookup.
  EXPECT_EQ(call("PsiVipCardPosPay", Json::array({99999, lines}))["message"], "订单不存在");
  EXPECT_EQ(call("PsiVipCardPosReverse", Json::array({99999, lines}))["message"], "订单不存在");
  const std::int64_t warehouse = add_warehouse("门店", 1);
  const std::int64_t product = add_product("X");
  // The sales order is saved directly through the core function, so the till's calls have a real
  // order to charge.
  auto saved = core::save_sales_order(db(), testing::sales_order(warehouse, {testing::sales_line(product, 1, 10)}));
  const std::int64_t order = saved_id(saved);
  EXPECT_EQ(call("PsiVipCardPosPay", Json::array({order, lines}))["message"], "储值卡扣款成功");
  EXPECT_EQ(call("PsiVipCardPosReverse", Json::array({order, lines}))["message"], "储值卡已冲正");
}

TEST_F(VipCardBindings, HoldersOfTheEditRightReachTheService) {
  sign_in_member({"vip.edit"}, "all");
  // Compared by prefix, since a message may go on past these words; both sells fail because card
  // 5001 is already active, not unsold.
  const std::vector<std::string> answers = {"已发放 1 张卡",
                                            "卡 5001 不是未售出状态",
                                            "卡 5001 不是未售出状态",
                                            "充值成功",
                                            "状态已更新",
                                            "已导出批次 B1 共 1 张卡",
                                            "退卡完成",
                                            "已记录同意"};
  auto ops = guarded();
  for (std::size_t i = 0; i < ops.size(); ++i) {
    const std::string message = call(ops[i].first, ops[i].second)["message"];
    EXPECT_TRUE(message.starts_with(answers[i])) << ops[i].first << ": " << message;
  }
}

// The messages made at the table from what the batches did, and the fixed
// ones, answered with the values as data.
TEST_F(VipCardBindings, SuccessAnswersCarryTheirMessages) {
  sign_in_owner();
  // Issues two cards; the later sells find them as "0700" and "0701".
  Json issued = call("PsiVipCardBatchIssue", Json::array({2, 80, 0, 4, "700", ""}));
  ASSERT_EQ(issued["success"], true) << issued.dump();
  // The batch number is made by the service, so it is read back and used in the expected messages.
  const std::string batch = issued["data"]["batch_no"];
  EXPECT_EQ(issued["message"], "已发放 2 张卡（批次 " + batch + "）");
  EXPECT_EQ(issued["data"]["cards"].size(), 2u);

  Json one = call("PsiVipCardSell", Json::array({"0700", 80, "", "cash", ""}));
  EXPECT_EQ(one, Json({{"success", true},
                       {"message", "售卡成功"},
                       {"data", {{"card_no", "0700"}, {"balance", 80.0}, {"status", "active"}}}}));
  Json sold = call("PsiVipCardBatchSell", Json::array({Json::array({"0701"}), -1, "", "cash", ""}));
  EXPECT_EQ(sold["message"], "已售出 1 张卡");
  EXPECT_EQ(sold["data"]["duplicate"], false);
  Json exported = call("PsiVipCardExportBatch", Json::array({batch}));
  EXPECT_EQ(exported["message"], "已导出批次 " + batch + " 共 2 张卡");
  EXPECT_EQ(exported["data"]["batch_no"], batch);

  // A value-less success answers its message alone.
  EXPECT_EQ(call("PsiVipComplianceAccept", Json::array()), Json({{"success", true}, {"message", "已记录同意"}}));
  // A refusal answers the error's text, no data.
  EXPECT_EQ(call("PsiVipCardSell", Json::array({"0700", 80, "", "cash", ""})),
            Json({{"success", false}, {"message", "卡 0700 不是未售出状态"}}));
}

// A fixture with the fake cloud service but no open book.
class VipCardBindingsWithoutBook : public WithCardTable<testing::FakeCloudTest> {};

// The till and the compliance calls need the local book, while the card list needs a cloud sign-in
// instead.
TEST_F(VipCardBindingsWithoutBook, TheTillAndTheComplianceNeedAnOpenBook) {
  ASSERT_FALSE(books::psiGetDB());
  const Json lines = Json::array({{{"card_no", "1"}, {"pin", ""}, {"amount", 1}}});
  for (const auto& [name, args] : std::vector<std::pair<std::string, Json>>{
           {"PsiVipCardPosPay", Json::array({1, lines})},
           {"PsiVipCardPosReverse", Json::array({1, lines})},
           {"PsiVipComplianceStatus", Json::array()},
           {"PsiVipComplianceAccept", Json::array()},
       }) {
    EXPECT_EQ(call(name, args), Json({{"success", false}, {"message", "未打开账套，请先选择账套"}})) << name;
  }
  // The cards themselves live on the service only.
  EXPECT_EQ(call("PsiVipCardList", Json::array({"", ""}))["message"], "储值卡为联网功能，请先登录云端账号");
  // A line that is not an object is the operation's failure, not a crash.
  auto bad = table_.call("PsiVipCardPosPay", Json::array({1, Json::array({"x"})}));
  ASSERT_TRUE(bad.ok) << bad.error;
  EXPECT_EQ(bad.value["success"], false);
  EXPECT_EQ(bad.value["message"], "调用 PsiVipCardPosPay 的第 2 个参数无效: 数组中有类型不对的值");
}

}  // namespace
}  // namespace orlu
