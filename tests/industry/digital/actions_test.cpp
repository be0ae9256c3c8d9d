// The digital module's action table: exact names, the four ways of reading
// parameters, the id check, and what the current industry shows.
#include "industry/digital/actions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/module_action_answer.h"
#include "db/database.h"
#include "industry/action_entry.h"
#include "industry/digital/digital_fixture.h"
#include "industry/no_database.h"
#include "industry/registry.h"
#include "test_support.h"

namespace orlu::industry::digital {
namespace {

// The defaults are distinct so that an answer shows which fields an entry left unread.
struct EchoParams {
  std::int64_t id = -1;
  std::string name = "default";
  double qty = -1;
};
// The listed fields are the keys read from the parameter text, as the cases below show.
ORLU_ACTION_PARAMS(EchoParams, id, name, qty)

int runs = 0;

// Answers what its entry read.
Result<Json> echo(db::Database&, const EchoParams& p) {
  // runs counts calls, so a test can tell whether a refused text ever reached the action.
  ++runs;
  return Json{{"id", p.id}, {"name", p.name}, {"qty", p.qty}};
}
// Reads nothing: answers the record's defaults.
Result<Json> echo_unread(db::Database&) {
  ++runs;
  return Json{{"id", -1}, {"name", "default"}, {"qty", -1.0}};
}

// One action of each way of reading, as the module's table names them.
constexpr std::array<NamedAction, 4> kTestActions = {{
    {"Lenient", answered<echo>},
    {"Strict", answered<echo, "", kStrict>},
    {"Short", answered<echo, "", kStrictShort>},
    {"None", answered<echo_unread>},
}};

// The name is looked up in the test table, and an unknown name takes kUnknownAction's answer. The
// book is one with no database behind it.
PsiResult call(const std::string& action, const std::string& params) {
  return module_action_answer(run_named(kTestActions, orlu::testing::no_database(), action, params, kUnknownAction));
}

// A name must equal an action's name exactly. Case, surrounding spaces, a "digital." prefix, the
// empty name and a trailing NUL byte (the 17-byte string) all miss, and the message echoes the
// name as given. The registry is reset afterwards so that other tests do not see it.
TEST(DigitalDispatch, NamesMatchWholeAndByteForByte) {
  reset_registry_for_tests();
  register_builtin_modules();
  for (const std::string& name : std::vector<std::string>{"listbomtemplates", " ListBomTemplates", "ListBomTemplates ",
                                                          "digital.ListBomTemplates", "", "NoSuchAction",
                                                          std::string("ListBomTemplates\0", 17)}) {
    Json answer = module_action_answer(Get("digital")->HandleAction(orlu::testing::no_database(), name, "{}"));
    EXPECT_EQ(answer, (Json{{"success", false}, {"message", "未知方法: " + name}})) << "[" << name << "]";
  }
  reset_registry_for_tests();

  EXPECT_TRUE(call("Lenient", "{}").success);
  // The same exact match holds for the test table: "Lenient" runs, while its lower-case, padded
  // and empty forms are unknown.
  for (const std::string name : {"lenient", "Lenient ", "Lenient\n", ""}) {
    EXPECT_EQ(call(name, "{}").message, "未知方法: " + name);
  }
}

// The set's size equals the table's size, which proves there are no duplicate names. The module
// offers exactly these names, in sorted order.
TEST(DigitalDispatch, TheTableHoldsThirtySixDistinctActionsAndOffersThemAll) {
  auto table = action_table();
  ASSERT_EQ(table.size(), 36u);
  std::set<std::string> names;
  for (const auto& [name, entry] : table) {
    names.emplace(name);
    EXPECT_NE(entry, nullptr) << name;
  }
  EXPECT_EQ(names.size(), 36u);

  reset_registry_for_tests();
  register_builtin_modules();
  auto offered = Get("digital")->ActionNames();
  reset_registry_for_tests();
  EXPECT_EQ(std::set<std::string>(offered.begin(), offered.end()), names);
  EXPECT_TRUE(std::is_sorted(offered.begin(), offered.end()));
}

// Lenient reading keeps the default of any field of the wrong type and treats a non-object or
// non-JSON text as no parameters. Strict reading refuses such text with the prefix followed by the
// decoder's text. Short reading refuses it with the bare message. The unread entry ignores the
// text entirely.
TEST(DigitalDispatch, EachActionReadsItsParametersItsOwnWay) {
  struct Case {
    std::string action, params;
    bool success;
    std::string message;  // the refusal; for strict errors its prefix
    Json data;
  };
  const Json unread = {{"id", -1}, {"name", "default"}, {"qty", -1.0}};
  const std::vector<Case> cases = {
      {"Lenient", R"({"id":3,"name":"a","qty":2.5})", true, "", {{"id", 3}, {"name", "a"}, {"qty", 2.5}}},
      // A value of the wrong type keeps its default; the rest is read.
      {"Lenient", R"({"name":5,"qty":2})", true, "", {{"id", -1}, {"name", "default"}, {"qty", 2.0}}},
      {"Lenient", "not json", true, "", unread},
      {"Lenient", "[1]", true, "", unread},
      {"Strict", R"({"name":"b"})", true, "", {{"id", -1}, {"name", "b"}, {"qty", -1.0}}},
      {"Strict", "not json", false, "参数解析失败: ", nullptr},
      {"Strict", R"({"name":5})", false, "参数解析失败: ", nullptr},
      {"Short", "not json", false, "参数解析失败", nullptr},
      {"Short", R"({"qty":"2"})", false, "参数解析失败", nullptr},
      {"Short", R"({"qty":2})", true, "", {{"id", -1}, {"name", "default"}, {"qty", 2.0}}},
      {"None", "not json", true, "", unread},
      {"None", R"({"name":"ignored"})", true, "", unread},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action + " " + c.params);
    // The counter is reset for each case so that runs == 1 is that case's own call.
    runs = 0;
    auto answer = call(c.action, c.params);
    EXPECT_EQ(answer.success, c.success);
    if (c.success) {
      EXPECT_EQ(answer.data, c.data);
      EXPECT_EQ(runs, 1);
      continue;
    }
    // A refused text never reaches the action.
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(answer.data, nullptr);
    if (c.action == "Strict") {
      // The decoder's own text follows the prefix.
      EXPECT_TRUE(answer.message.starts_with(c.message)) << answer.message;
      EXPECT_GT(answer.message.size(), c.message.size());
    } else {
      EXPECT_EQ(answer.message, c.message);
    }
  }
}

// A book whose every use fails with "数据库已关闭": an answer other than that
// (or the action's own check) was given before the book was touched.
class DigitalClosedBook : public orlu::testing::ConfigFolderTest {
 protected:
  // The book is opened and then closed at once, so that any query made on it fails.
  void SetUp() override {
    ConfigFolderTest::SetUp();
    auto opened = db::Database::open((root() / "closed.db").string());
    ASSERT_TRUE(opened) << opened.error().message;
    book_ = *opened;
    book_->close();
  }
  // The book is released before the base class's teardown runs.
  void TearDown() override {
    book_.reset();
    ConfigFolderTest::TearDown();
  }
  PsiResult run(const std::string& action, const std::string& params) {
    // This goes straight to the module's handler rather than through the registry.
    return module_action_answer(handle_action(*book_, action, params));
  }

  // How each action takes a text that is JSON but not an object.
  enum class Reading { kStrict, kShort, kId, kLenient };
  // This must hold an entry for every action in the table, because the test below asserts that
  // each name is found. The four groups hold 3 + 7 + 11 + 15 = 36 actions.
  const std::map<std::string, Reading> readings_ = {
      {"SaveBomTemplate", Reading::kStrict},
      {"SaveAssemblyOrder", Reading::kStrict},
      {"RecordPrice", Reading::kStrict},
      {"CheckCompatibility", Reading::kShort},
      {"SaveDisassemblyOrder", Reading::kShort},
      {"BatchCreateSN", Reading::kShort},
      {"SavePeerTransfer", Reading::kShort},
      {"SaveRepairOrder", Reading::kShort},
      {"SaveExchangeOrder", Reading::kShort},
      {"SaveTradeInOrder", Reading::kShort},
      {"GetBomTemplateDetail", Reading::kId},
      {"DeleteBomTemplate", Reading::kId},
      {"CompleteAssembly", Reading::kId},
      {"CompleteDisassembly", Reading::kId},
      {"CompletePeerTransfer", Reading::kId},
      {"ReturnPeerTransfer", Reading::kId},
      {"ConfirmPeerStatement", Reading::kId},
      {"DisputePeerStatement", Reading::kId},
      {"CompleteRepair", Reading::kId},
      {"CompleteExchange", Reading::kId},
      {"CompleteTradeIn", Reading::kId},
      {"ListCompatRules", Reading::kLenient},
      {"ListBomTemplates", Reading::kLenient},
      {"ListAssemblyOrders", Reading::kLenient},
      {"ListDisassemblyOrders", Reading::kLenient},
      {"SearchSN", Reading::kLenient},
      {"ListWarrantyExpiring", Reading::kLenient},
      {"GetPriceHistory", Reading::kLenient},
      {"GetPriceAlerts", Reading::kLenient},
      {"ListPeerTransfers", Reading::kLenient},
      {"ListPeerStatements", Reading::kLenient},
      {"GeneratePeerStatement", Reading::kLenient},
      {"ListRepairOrders", Reading::kLenient},
      {"ListExchangeOrders", Reading::kLenient},
      {"ListTradeInOrders", Reading::kLenient},
      {"GetDigitalReport", Reading::kLenient},
  };

  std::shared_ptr<db::Database> book_;
};

// "[1]" is valid JSON but not an object, so each way of reading shows its own answer. A lenient
// action goes on to the closed book, so its failure is neither a parse refusal nor the id refusal.
TEST_F(DigitalClosedBook, EachActionOfTheTableReadsByItsRule) {
  for (const auto& [name, entry] : action_table()) {
    SCOPED_TRACE(std::string(name));
    auto reading = readings_.find(std::string(name));
    ASSERT_NE(reading, readings_.end());
    auto answer = run(std::string(name), "[1]");
    switch (reading->second) {
      case Reading::kStrict:
        EXPECT_FALSE(answer.success);
        EXPECT_TRUE(answer.message.starts_with("参数解析失败: ")) << answer.message;
        EXPECT_GT(answer.message.size(), std::string("参数解析失败: ").size());
        break;
      case Reading::kShort:
        EXPECT_EQ(Json(answer), (Json{{"success", false}, {"message", "参数解析失败"}}));
        break;
      case Reading::kId:
        EXPECT_EQ(Json(answer), (Json{{"success", false}, {"message", "无效ID"}}));
        break;
      case Reading::kLenient:
        // Read as no parameters: the action goes on.
        EXPECT_FALSE(answer.message.starts_with("参数解析失败")) << answer.message;
        EXPECT_NE(answer.message, "无效ID");
        break;
    }
  }
}

// For each id-reading action, a missing, zero, text, null, fractional, array-wrapped, non-JSON or
// empty id is refused with the same answer. A whole number such as 7 or 7.0 gets through even when
// other keys have the wrong type, and the action then fails on the closed book.
TEST_F(DigitalClosedBook, AnIdOfZeroIsRefusedBeforeTheBookIsTouched) {
  std::size_t with_id = 0;
  for (const auto& [name, reading] : readings_) {
    if (reading != Reading::kId) continue;
    ++with_id;
    for (const std::string params : {"{}", R"({"id":0})", R"({"id":"5"})", R"({"id":null})", R"({"id":2.5})",
                                     R"([{"id":5}])", "not json", "", R"({"id":0,"reason":5,"status":5})"}) {
      EXPECT_EQ(Json(run(name, params)), (Json{{"success", false}, {"message", "无效ID"}})) << name << " " << params;
    }
    // An id goes on to the book, the other keys read leniently.
    for (const std::string params : {R"({"id":7})", R"({"id":7.0,"reason":5,"status":5})"}) {
      auto answer = run(name, params);
      EXPECT_FALSE(answer.success) << name << " " << params;
      EXPECT_NE(answer.message, "无效ID") << name << " " << params;
      EXPECT_FALSE(answer.message.starts_with("参数解析失败")) << name << " " << params;
    }
  }
  // This confirms that the map holds eleven id-reading actions, so the loop was not empty.
  EXPECT_EQ(with_id, 11u);
}

class DigitalIndustry : public orlu::testing::DigitalBookTest {};

// Every one of the 15 product attributes is optional. The options of a select attribute are
// carried as JSON-encoded text, not as an array.
TEST_F(DigitalIndustry, CurrentIndustryShowsTheDigitalAttributesAndMenus) {
  auto answer = current_industry(BookView{.db = db_handle(), .industry = "digital"});
  ASSERT_TRUE(answer) << answer.error().message;
  const Json data = *answer;
  EXPECT_EQ(data["industry_type"], "digital");
  EXPECT_EQ(data["industry_name"], "3C数码");
  EXPECT_EQ(data["industry_icon"], "Monitor");
  EXPECT_EQ(data["product_mode"], "flat");
  ASSERT_EQ(data["product_attrs"].size(), 15u);
  for (const auto& attr : data["product_attrs"]) EXPECT_EQ(attr["required"], false) << attr;
  EXPECT_EQ(data["product_attrs"][5], Json({{"key", "memory_type"},
                                            {"label", "内存类型"},
                                            {"type", "select"},
                                            {"required", false},
                                            {"options", R"(["DDR5","DDR4","DDR3",""])"}}));

  std::vector<std::string> keys;
  for (const auto& item : data["menus"]) keys.push_back(item["key"].get<std::string>());
  // Only the first eleven menu keys and their order are fixed; more may follow.
  ASSERT_GE(keys.size(), 11u);
  EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 11),
            (std::vector<std::string>{"assembly", "disassembly", "peer_transfer", "repair", "exchange", "trade_in",
                                      "sn_tracking", "warranty_reminder", "peer_statement", "digital_report",
                                      "price_trend"}));
  EXPECT_EQ(data["menus"][10], Json({{"key", "price_trend"},
                                     {"label", "价格走势"},
                                     {"icon", "TrendingUp"},
                                     {"group", "统计分析"},
                                     {"sort", 81}}));
}

// Through the entry a leading space is kept, which gives two spaces in the message. A "digital."
// prefix is removed before the module matches the rest exactly, so the lower-case remainder is
// still unknown.
TEST_F(DigitalIndustry, ActionsReachTheModuleThroughTheEntry) {
  const BookView book{.db = db_handle(), .industry = "digital"};
  EXPECT_EQ(Json(module_action_answer(run_action(book, " ListBomTemplates", "{}"))),
            (Json{{"success", false}, {"message", "未知方法:  ListBomTemplates"}}));
  EXPECT_EQ(Json(module_action_answer(run_action(book, "digital.listbomtemplates", "{}"))),
            (Json{{"success", false}, {"message", "未知方法: listbomtemplates"}}));
}

}  // namespace
}  // namespace orlu::industry::digital
