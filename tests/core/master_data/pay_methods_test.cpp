// The pay-method dictionary: generated codes, flags and the list.
#include "core/master_data/pay_methods.h"

#include <gtest/gtest.h>

#include "support/master_data_fixture.h"

namespace orlu::core {
namespace {

// save wraps the method in the one-element argument array that PsiSavePayMethod takes.
class PayMethods : public orlu::testing::MasterDataTest {
 protected:
  Json save(Json method) { return call("PsiSavePayMethod", Json::array({std::move(method)})); }
};

TEST_F(PayMethods, ABlankCodeBecomesPmAndTheRowIdAndNeverChanges) {
  ASSERT_EQ(scalar("SELECT MAX(id) FROM pay_method"), 4) << "the four seeded ones";
  // Status 5 and is_cash -1 both come back as 1, and the blank code becomes pm plus the new id:
  // pm5.
  Json added = save({{"code", ""}, {"name", "储值卡"}, {"sort_order", 9}, {"status", 5}, {"is_cash", -1}});
  EXPECT_EQ(added["message"], "添加成功");
  EXPECT_EQ(added["data"],
            Json({{"id", 5}, {"code", "pm5"}, {"name", "储值卡"}, {"sort_order", 9}, {"status", 1}, {"is_cash", 1}}));

  // A resave answers only success and message, with no data. The list shows that the code stays
  // pm5 although card was sent.
  Json resaved = save({{"id", 5}, {"code", "card"}, {"name", "卡"}, {"status", 0}, {"is_cash", 0}});
  EXPECT_EQ(resaved, Json({{"success", true}, {"message", "保存成功"}}));
  Json list = call("PsiListPayMethods")["data"];
  ASSERT_EQ(list.size(), 5u);
  // The resave sent no sort_order, so 0 is stored and the row sorts ahead of the seeded ones.
  EXPECT_EQ(list[0]["code"], "pm5") << "sort order 0 comes first";
  EXPECT_EQ(list[0]["status"], 0) << "a disabled pay method stays listed";
  EXPECT_EQ(list[1]["code"], "cash");
  EXPECT_EQ(list[1]["is_cash"], 1);

  // A space and an ideographic space trim to nothing, so the code is generated from the next id,
  // 6.
  EXPECT_EQ(save({{"code", " \u3000"}, {"name", "空白码"}})["data"]["code"], "pm6") << "blank after trimming";
  EXPECT_EQ(save({{"code", " x "}, {"name", "留原样"}})["data"]["code"], " x ");
  EXPECT_EQ(save({{"code", "cash"}, {"name", "重码"}})["data"]["code"], "cash") << "codes may repeat";
}

TEST_F(PayMethods, RefusalsAndNullColumns) {
  for (const char* name : {"", "   ", "\t\u3000"}) {
    Json r = save({{"name", name}});
    EXPECT_FALSE(r["success"]);
    EXPECT_EQ(r["message"], "支付方式名称不能为空");
  }
  // NULL status reads as 1 and NULL is_cash as 0. The sort_order of -5 puts the row first.
  exec("INSERT INTO pay_method (code, name, sort_order, status, is_cash) VALUES ('c', 'n', -5, NULL, NULL)");
  EXPECT_EQ(call("PsiListPayMethods")["data"][0],
            Json({{"id", 5}, {"code", "c"}, {"name", "n"}, {"sort_order", -5}, {"status", 1}, {"is_cash", 0}}));
}

TEST_F(PayMethods, AFailedCodeUpdateLeavesNoRow) {
  // The generated code is written by an update after the insert. When that update aborts, the
  // insert is undone too, so the count stays at the four seeded rows.
  exec("CREATE TRIGGER no_code BEFORE UPDATE OF code ON pay_method BEGIN SELECT RAISE(ABORT, '改不了'); END");
  Json r = save({{"name", "新方式"}});
  EXPECT_FALSE(r["success"]);
  EXPECT_EQ(r["message"], "数据库操作失败: 改不了");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM pay_method"), 4);
  // With a code given, no update runs, so the trigger does not fire.
  EXPECT_EQ(save({{"code", "given"}, {"name", "有码"}})["message"], "添加成功") << "a given code needs no update";
}

}  // namespace
}  // namespace orlu::core
