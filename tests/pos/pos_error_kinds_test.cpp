// The point-of-sale operations tell what sort of failure they met: the
// caller's values, a missing record, a record held by another, a state that
// does not allow the change, and the cloud service.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/error.h"
#include "pos/pos_shifts.h"
#include "pos/vip_cards.h"
#include "pos/vip_levels.h"
#include "pos/vip_member_csv.h"
#include "pos/vip_members.h"
#include "pos/vip_wallet_ops.h"
#include "support/order_fixture.h"

namespace orlu::pos {
namespace {

struct Case {
  const char* what;
  Status outcome;
  ErrorKind kind;
  const char* message;
};

template <class T>
Status status_of(const Result<T>& r) {
  if (r) return {};
  return std::unexpected(r.error());
}

void expect_cases(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.outcome.has_value());
    EXPECT_EQ(c.outcome.error().kind, c.kind);
    EXPECT_EQ(c.outcome.error().message, c.message);
  }
}

class PosErrorKinds : public testing::OrderCloudTest {};

TEST_F(PosErrorKinds, MembersAndLevels) {
  PsiVipMember first;
  first.name = "甲";
  first.phone = "13900000001";
  first.card_no = "C1";
  auto saved = vip_member_save(first);
  ASSERT_TRUE(saved) << saved.error().message;
  PsiVipMember same_phone;
  same_phone.name = "乙";
  same_phone.phone = "13900000001";
  PsiVipMember nameless;
  nameless.name = "  ";
  PsiVipLevel cheap;
  cheap.name = "折扣";
  cheap.discount = 0;
  PsiVipLevel named;
  named.name = "银卡";

  expect_cases({
      {"nameless member", status_of(vip_member_save(nameless)), ErrorKind::invalid_input, "会员姓名不能为空"},
      {"phone of another", status_of(vip_member_save(same_phone)), ErrorKind::conflict, "手机号已被其他会员使用"},
      {"card of another", vip_member_rebind_card(saved->id + 100, "C1"), ErrorKind::conflict, "新卡号已被其他会员使用"},
      {"unknown status", vip_member_set_status(saved->id, 5), ErrorKind::invalid_input, "无效状态"},
      {"missing member", status_of(vip_member_get(saved->id + 100)), ErrorKind::not_found, "会员不存在"},
      {"discount 0", status_of(vip_level_save(cheap)), ErrorKind::invalid_input, "折扣需在 1-100 之间（95=95折）"},
      {"level name taken", status_of(vip_level_save(named)), ErrorKind::conflict, "等级名称已存在"},
      {"no points per yuan", vip_point_rule_save(0, 50), ErrorKind::invalid_input, "抵现比例必须大于 0"},
      {"empty import", status_of(vip_member_import_csv("姓名\n")), ErrorKind::invalid_input, "文件无数据行"},
  });
}

TEST_F(PosErrorKinds, WalletAndCards) {
  const std::int64_t member = add_member("甲");
  expect_cases({
      {"recharge of 0", status_of(vip_recharge(member, 0, 0, "cash", "")), ErrorKind::invalid_input,
       "充值金额必须大于 0"},
      {"recharge signed out", status_of(vip_recharge(member, 10, 0, "cash", "")), ErrorKind::refused,
       "储值/积分为联网功能，请先登录云端账号"},
      {"till payment of no order", status_of(vip_pos_pay(member, 999, 1, 0, 0)), ErrorKind::not_found, "订单不存在"},
      {"card signed out", status_of(vip_card_summary("6001")), ErrorKind::refused,
       "储值卡为联网功能，请先登录云端账号"},
  });

  sign_in_owner();
  cloud_.refuse_vip_card("sell", "6001", "该卡已售出");
  expect_cases({
      {"card refused by the service", status_of(vip_card_sell("6001", 10, "", "cash", "")), ErrorKind::remote,
       "该卡已售出"},
      {"card payment of no order", status_of(vip_card_pos_pay(999, {{"6001", "1", 0}})), ErrorKind::not_found,
       "订单不存在"},
      {"batch without count", status_of(vip_card_batch_issue(0, 10, 0, 0, "", "")), ErrorKind::invalid_input,
       "发卡数量必须大于 0"},
  });
}

TEST_F(PosErrorKinds, Shifts) {
  auto opened = pos_open_shift(db(), 1, "甲", 100, "");
  ASSERT_TRUE(opened && *opened);
  const std::int64_t shift = (*opened)->id;
  expect_cases({
      {"negative float", status_of(pos_open_shift(db(), 1, "甲", -1, "")), ErrorKind::invalid_input,
       "备用金不能为负数"},
      {"second open shift", status_of(pos_open_shift(db(), 2, "乙", 0, "")), ErrorKind::conflict,
       "已存在开放中的班次，请先交班"},
      {"missing shift", status_of(pos_cash_in(db(), shift + 1, 5, "")), ErrorKind::not_found, "班次不存在"},
  });
  ASSERT_TRUE(pos_close_shift(db(), shift, 100, ""));
  expect_cases({
      {"closed twice", status_of(pos_close_shift(db(), shift, 100, "")), ErrorKind::conflict, "班次已交班"},
      {"cash into a closed shift", status_of(pos_cash_in(db(), shift, 5, "")), ErrorKind::refused,
       "班次已交班，无法记账"},
  });
}

}  // namespace
}  // namespace orlu::pos
