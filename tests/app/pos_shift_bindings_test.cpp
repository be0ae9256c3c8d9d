// The bound shift operations: arguments in the interface's order, answers
// encoded as the POS screen reads them, the open book taken for each call.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/bindings.h"
#include "books/current_book.h"
#include "support/binding_fixture.h"
#include "support/book_fixture.h"

namespace orlu {
namespace {

// Only the shift bindings are registered, over the open-book fixture.
class PosShiftBindings : public testing::WithBindings<testing::OpenBookTest, register_pos_shift_bindings> {};

TEST_F(PosShiftBindings, AShiftThroughTheTable) {
  // With no shift open, the answer is success with no data field at all.
  Json none = call("PsiPosGetCurrentShift", Json::array());
  EXPECT_EQ(none, Json({{"success", true}, {"message", ""}}));

  // The arguments are, in order: cashier id, cashier name, opening amount 100 and opening remark.
  Json opened = call("PsiPosOpenShift", Json::array({7, "张三", 100, "早班"}));
  ASSERT_EQ(opened["success"], true) << opened.dump();
  const std::int64_t id = opened["data"]["id"];
  EXPECT_EQ(opened["data"]["cashier_id"], 7);
  EXPECT_EQ(opened["data"]["open_remark"], "早班");
  // Each cash movement answers the shift with its running totals, here 50 in and 20 out.
  EXPECT_EQ(call("PsiPosCashIn", Json::array({id, 50, "零钱"}))["data"]["total_cash_in"], 50);
  EXPECT_EQ(call("PsiPosCashOut", Json::array({id, 20, ""}))["data"]["total_cash_out"], 20);
  EXPECT_EQ(call("PsiPosRecordSale", Json::array({id, 0, 30}))["data"]["order_count"], 1);
  // The last of the four arguments adds to the shift's sale points, 2 here.
  EXPECT_EQ(call("PsiPosRecordVipSale", Json::array({id, 0, 8, 2}))["data"]["total_sales_points"], 2);
  EXPECT_EQ(call("PsiPosOpenCashDrawer", Json::array({id, ""}))["data"]["id"], id);
  // A sale of amount 0 still succeeds, but answers only a message and no data.
  Json zero = call("PsiPosRecordSale", Json::array({id, 0, 0}));
  EXPECT_EQ(zero, Json({{"success", true}, {"message", "金额为 0，无需记账"}}));

  // The logs are listed newest first: the drawer opening comes first, and the opening float
  // recorded by opening the shift comes last.
  Json logs = call("PsiPosListCashLogs", Json::array({id}))["data"];
  ASSERT_EQ(logs.size(), 7u);
  EXPECT_EQ(logs[0]["type_label"], "开抽屉");
  EXPECT_EQ(logs[6]["remark"], "开班备用金");

  Json closed = call("PsiPosCloseShift", Json::array({id, 160, "晚班"}));
  EXPECT_EQ(closed["message"], "交班完成");
  EXPECT_EQ(closed["data"]["expected_cash"], 160);
  EXPECT_EQ(closed["data"]["close_remark"], "晚班");
  // Listed with argument 0, the one shift is found with status 1 after its close.
  Json shifts = call("PsiPosListShifts", Json::array({0}))["data"];
  ASSERT_EQ(shifts.size(), 1u);
  EXPECT_EQ(shifts[0]["status"], 1);
}

TEST_F(PosShiftBindings, EveryOperationNeedsAnOpenBook) {
  // Each of the ten shift operations is called with no book open and must refuse.
  expect_each_needs_an_open_book({"PsiPosOpenShift", "PsiPosGetCurrentShift", "PsiPosListCashLogs", "PsiPosCashIn",
                                  "PsiPosCashOut", "PsiPosRecordSale", "PsiPosRecordVipSale", "PsiPosOpenCashDrawer",
                                  "PsiPosCloseShift", "PsiPosListShifts"});
}

}  // namespace
}  // namespace orlu
