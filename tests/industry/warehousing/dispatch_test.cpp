// How warehousing actions are reached: the module-action entry's routing by
// industry, prefix and add-on, and the module's exact-name action table.
#include <gtest/gtest.h>

#include <string>

#include "app/module_action_answer.h"
#include "books/current_book.h"
#include "industry/action_entry.h"
#include "support/book_fixture.h"

namespace orlu::testing {
namespace {

class WarehousingDispatchTest : public OpenBookTest {
 protected:
  void TearDown() override {
    books::set_current_industry("general");
    OpenBookTest::TearDown();
  }
  PsiResult call(const std::string& industry, const std::string& action, const std::string& params = "{}") {
    books::set_current_industry(industry);
    return module_action_answer(industry::run_action({.db = db_handle(), .industry = industry}, action, params));
  }
};

TEST_F(WarehousingDispatchTest, RoutesByExactNameIndustryAndPrefix) {
  exec("INSERT INTO warehouse (name) VALUES ('一号仓')");
  struct Case {
    const char* industry;
    const char* action;
    bool success;
    const char* message;
  };
  const Case cases[] = {
      // The action table matches whole names, case included.
      {"warehousing", "ListLocationTree", true, ""},
      {"warehousing", "listLocationTree", false, "功能开发中: listLocationTree"},
      {"warehousing", "", false, "功能开发中: "},
      {"warehousing", "ListLocationTree ", false, "功能开发中: ListLocationTree "},
      // Names outside the table answer the same way.
      {"warehousing", "NoSuchReport", false, "功能开发中: NoSuchReport"},
      {"warehousing", "StockTurnover", true, ""},
      {"warehousing", "ListLeases", true, ""},
      {"warehousing", "ListTempLogs", true, ""},
      // In another industry's book a bare name outside the add-on groups stays
      // with that industry; the prefix or an add-on group brings it here.
      {"eyewear", "ListMoves", false, "未知方法: ListMoves"},
      {"eyewear", "warehousing.NoSuchReport", false, "功能开发中: NoSuchReport"},
      {"eyewear", "TempCompliance", false, "未知方法: TempCompliance"},
      {"eyewear", "warehousing.LeaseRevenue", true, ""},
      {"eyewear", "warehousing.ListLeases", true, ""},
      {"eyewear", "warehousing.ListMoves", true, ""},
      {"eyewear", "ListLocationTree", true, ""},
      {"general", "ListLayoutDecor", true, ""},
      {"general", "ListLocationStock", true, ""},
      {"general", "warehousing.ListBatches", true, ""},
      {"general", "warehousing.ListLocationTree", true, ""},
      {"general", "warehousing.listLocationTree", false, "功能开发中: listLocationTree"},
      // Pick lists and putaway tasks reach this module from every book.
      {"general", "ListPicks", true, ""},
      {"eyewear", "ListPutaways", true, ""},
      {"warehousing", "ListPutaways", true, ""},
  };
  for (const auto& c : cases) {
    auto r = call(c.industry, c.action);
    EXPECT_EQ(r.success, c.success) << c.industry << " " << c.action;
    EXPECT_EQ(r.message, c.message) << c.industry << " " << c.action;
    // A list answers [], a refusal no data at all.
    if (c.success) EXPECT_EQ(r.data, Json::array()) << c.industry << " " << c.action;
    else EXPECT_TRUE(r.data.is_null()) << c.industry << " " << c.action;
  }
}

TEST_F(WarehousingDispatchTest, ParametersReachTheActionUnchanged) {
  const auto wh = exec("INSERT INTO warehouse (name) VALUES ('一号仓')");
  auto saved = call("general", "SaveLocation", R"({"warehouse_id":)" + std::to_string(wh) + R"(,"name":"A区"})");
  ASSERT_TRUE(saved.success) << saved.message;
  EXPECT_EQ(saved.message, "保存成功");
  auto listed = call("eyewear", "warehousing.ListLocationTree", R"({"warehouse_id":)" + std::to_string(wh) + "}");
  ASSERT_EQ(listed.data.size(), 1u);
  EXPECT_EQ(listed.data[0]["name"], "A区");
  EXPECT_EQ(call("general", "SaveLocation", "[").message.rfind("参数解析失败: ", 0), 0u);
}

}  // namespace
}  // namespace orlu::testing
