// The batch/expiry module's actions.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "industry/batchexp/batch_fixture.h"
#include "industry/batchexp/hooks.h"
#include "industry/batchexp/store.h"

namespace orlu::industry::batchexp {
namespace {

using orlu::testing::BatchTest;

// Builds the object GetBatchConfig answers: alert_days stays text, while the two switches are
// integers.
Json config_json(const char* strategy, const char* alert_days, int block, int require) {
  return {{"outbound_strategy", strategy},
          {"alert_days", alert_days},
          {"block_expired_sale", block},
          {"require_batch_inbound", require}};
}

// Positive whole numbers are kept in the given order, duplicates included. Blanks, zero, negatives
// and words are skipped, and when nothing survives the answer is 30,7. "14days" reads as 14 and
// "+3" as 3, and full-width spaces around a number are trimmed.
TEST(AlertTiers, ParseAlertDays) {
  struct Case {
    const char* text;
    std::vector<std::int64_t> tiers;
  };
  const Case cases[] = {
      {"60, 30 ,x,0,-5,7", {60, 30, 7}}, {"30,7", {30, 7}},      {"", {30, 7}},     {"abc", {30, 7}},
      {"14days,14,+3", {14, 14, 3}},     {"\u30005\u3000", {5}}, {"0,-1", {30, 7}},
  };
  for (const auto& c : cases) EXPECT_EQ(parseAlertDays(c.text), c.tiers) << c.text;
}

// With tiers 30 and 7, the smallest tier that covers the day count wins. A negative count is
// "expired", 0 to 7 give "7", 8 to 30 give "30", and 31 falls outside every tier and gives an
// empty level.
TEST(AlertTiers, AlertLevel) {
  const std::vector<std::int64_t> tiers = {30, 7};
  const std::pair<std::int64_t, const char*> cases[] = {{-1, "expired"}, {0, "7"},   {7, "7"},
                                                        {8, "30"},       {30, "30"}, {31, ""}};
  for (const auto& [days, level] : cases) EXPECT_EQ(alertLevel(days, tiers), level) << days;
}

// Empty stored values and a switch stored as "2" read as the defaults, and "FEFO" reads as "fefo".
// A stored "0" turns a switch off.
TEST_F(BatchTest, ConfigDefaultsAndStoredValues) {
  EXPECT_EQ(action("GetBatchConfig").data, config_json("fefo", "30,7", 1, 1));
  set_config("outbound_strategy", "FEFO");
  set_config("alert_days", "");
  set_config("block_expired_sale", "2");
  set_config("require_batch_inbound", "");
  EXPECT_EQ(action("GetBatchConfig").data, config_json("fefo", "30,7", 1, 1));
  set_config("outbound_strategy", "manual");
  set_config("alert_days", "abc");
  set_config("block_expired_sale", "0");
  set_config("require_batch_inbound", "0");
  // The stored alert text "abc" is reported as it stands, although the tiers read from it are the
  // defaults.
  EXPECT_EQ(action("GetBatchConfig").data, config_json("manual", "abc", 0, 0));
  // "abc" gives the default tiers.
  EXPECT_EQ(action("ListBatchAlerts").data["tiers"], Json({30, 7}));
}

// SaveBatchConfig writes all four keys, which is four rows, and trims alert_days. A switch missing
// from the request is saved as 0, whereas a missing stored key reads as 1.
TEST_F(BatchTest, SaveConfig) {
  auto r = action("SaveBatchConfig", R"({"outbound_strategy":"manual","alert_days":"  60,15 "})");
  EXPECT_TRUE(r.success);
  EXPECT_EQ(r.message, "保存成功");
  // Absent switches are saved as 0.
  EXPECT_EQ(action("GetBatchConfig").data, config_json("manual", "60,15", 0, 0));
  EXPECT_EQ(rows_in("batch_config"), 4);

  // "lifo" and a missing strategy are both refused. A string switch is refused by the parameter
  // reader with the field named.
  EXPECT_EQ(action("SaveBatchConfig", R"({"outbound_strategy":"lifo"})").message, "出库策略无效");
  EXPECT_EQ(action("SaveBatchConfig", "{}").message, "出库策略无效");
  EXPECT_EQ(action("SaveBatchConfig", R"({"outbound_strategy":"fefo","block_expired_sale":"1"})").message,
            "参数错误: block_expired_sale: 需要整数，收到字符串");
  // Malformed JSON gets the parameter-error prefix.
  EXPECT_TRUE(action("SaveBatchConfig", "{").message.starts_with("参数错误: "))
      << action("SaveBatchConfig", "{").message;
  EXPECT_EQ(action("GetBatchConfig").data, config_json("manual", "60,15", 0, 0)) << "refusals change nothing";

  EXPECT_TRUE(
      action("SaveBatchConfig", R"({"outbound_strategy":"fefo","block_expired_sale":1,"require_batch_inbound":1})")
          .success);
  // Saving with no alert_days stores empty text, which reads back as 30,7.
  EXPECT_EQ(action("GetBatchConfig").data, config_json("fefo", "30,7", 1, 1)) << "an empty alert text reads as 30,7";
}

// SaveBatchProduct replaces every enrolment row: rice's earlier row with a shelf life of 10 is
// gone afterwards. The entry with product_id 0 is dropped, the one for the unknown product 999 is
// kept, and of rice's two entries the later wins. The product_name sent in the request plays no
// part, because names come from the product table.
TEST_F(BatchTest, EnrolmentIsReplacedAsAWhole) {
  auto milk = product("奶粉", "P0001");
  auto rice = product("大米", "P0002");
  enrol(rice, 10);
  auto r =
      action("SaveBatchProduct", fmt::format(R"({{"products":[{{"product_id":{0},"batch_managed":1,"expiry_managed":1,
                  "shelf_life_days":90,"status":1,"product_name":"ignored"}},{{"product_id":0,"status":1}},
                  {{"product_id":{1},"shelf_life_days":5}},{{"product_id":999}},
                  {{"product_id":{1},"batch_managed":1,"shelf_life_days":7,"status":1}}]}})",
                                             milk, rice));
  ASSERT_TRUE(r.success) << r.message;
  EXPECT_EQ(r.message, "保存成功");
  Json list = action("ListBatchProducts").data;
  // Three rows remain: milk, then 999, then rice.
  ASSERT_EQ(list.size(), 3u) << list;
  EXPECT_EQ(list[0]["product_id"], milk);
  EXPECT_EQ(list[0]["product_name"], "奶粉");
  EXPECT_EQ(list[0]["product_code"], "P0001");
  EXPECT_EQ(list[0]["shelf_life_days"], 90);
  EXPECT_EQ(list[1]["product_id"], 999);
  EXPECT_EQ(list[1]["product_name"], "") << "a product that is gone has no name";
  EXPECT_EQ(list[1]["status"], 0) << "absent fields are stored as 0";
  EXPECT_EQ(list[2]["product_id"], rice);
  EXPECT_EQ(list[2]["shelf_life_days"], 7) << "the later entry replaces the earlier";
  // Each listed row has eight keys.
  EXPECT_EQ(list[2].size(), 8u);

  // One bad entry refuses the whole save, so the three rows stay.
  EXPECT_EQ(action("SaveBatchProduct", R"({"products":[{"product_id":"x"}]})").message,
            "参数错误: products[0].product_id: 需要整数，收到字符串");
  EXPECT_EQ(rows_in("batch_product"), 3);
  // An empty products array clears the enrolment.
  EXPECT_TRUE(action("SaveBatchProduct", R"({"products":[]})").success);
  EXPECT_EQ(action("ListBatchProducts").data, Json::array());
}

TEST_F(BatchTest, ListStockBatches) {
  auto milk = product("奶粉", "MILK");
  auto rice = product("大米", "RICE");
  auto main = warehouse("主仓");
  auto side = warehouse("副仓");
  auto late = batch(milk, main, "B-LATE", "2024-06-14", 5, "2024-01-01");
  auto none = batch(milk, main, "B-NONE", "", 2);
  auto early = batch(milk, side, "B-EARLY", "2024-05-10", 1);
  auto zero = batch(rice, main, "R-ZERO", "2024-05-20", 0);
  auto negative = batch(rice, main, "", "", -3);

  auto ids = [&](const std::string& params) {
    std::vector<std::int64_t> out;
    for (const auto& row : action("ListStockBatches", params).data) out.push_back(row["id"].get<std::int64_t>());
    return out;
  };
  using Ids = std::vector<std::int64_t>;
  // By default negative quantities still appear. Batches come earliest expiry first, and the two
  // undated ones come in the order they were made.
  EXPECT_EQ(ids("{}"), (Ids{early, late, none, negative})) << "no expiry last; zero rows left out";
  EXPECT_EQ(ids(R"({"only_stock":0})"), (Ids{early, zero, late, none, negative}));
  EXPECT_EQ(ids(R"({"warehouse_id":)" + std::to_string(main) + "}"), (Ids{late, none, negative}));
  EXPECT_EQ(ids(R"({"product_id":)" + std::to_string(rice) + "}"), (Ids{negative}));
  // search matches product names ("奶"), product codes ("RIC") and batch numbers ("LATE").
  EXPECT_EQ(ids(R"({"search":"奶"})"), (Ids{early, late, none}));
  EXPECT_EQ(ids(R"({"search":"RIC","only_stock":0})"), (Ids{zero, negative}));
  EXPECT_EQ(ids(R"({"search":"LATE"})"), (Ids{late}));
  // "_" and "%" are matched literally and act as no LIKE wildcards, so neither finds anything
  // here.
  EXPECT_EQ(ids(R"({"search":"B_"})"), Ids{}) << "\"_\" matches itself only";
  EXPECT_EQ(ids(R"({"search":"%"})"), Ids{});
  // Parameters are read leniently. Unreadable text applies no filter, and a string warehouse_id is
  // dropped while product_id still filters.
  EXPECT_EQ(ids("not json"), (Ids{early, late, none, negative})) << "unreadable parameters: no filter";
  EXPECT_EQ(ids(R"({"warehouse_id":"x","product_id":)" + std::to_string(rice) + "}"), (Ids{negative}));

  // days_left counts from the fixture's 2024-05-15: 2024-06-14 is 30 days away, and cost_price is
  // 0 because none was given.
  Json rows = action("ListStockBatches", "{}").data;
  EXPECT_EQ(rows[1], Json({{"id", late},
                           {"product_id", milk},
                           {"product_name", "奶粉"},
                           {"warehouse_id", main},
                           {"warehouse_name", "主仓"},
                           {"batch_no", "B-LATE"},
                           {"prod_date", "2024-01-01"},
                           {"expire_date", "2024-06-14"},
                           {"quantity", 5.0},
                           {"cost_price", 0.0},
                           {"days_left", 30}}));
  // B-EARLY expired on 2024-05-10, five days before today.
  EXPECT_EQ(rows[0]["days_left"], -5);
  // A batch with no expiry date reports 99999 days left.
  EXPECT_EQ(rows[2]["days_left"], 99999);
  EXPECT_EQ(action("ListStockBatches", R"({"search":"nothing"})").data, Json::array());
}

// AdjustStockBatch changes only the batch row and the batch log, while the core stock table and
// stock_log are left alone.
TEST_F(BatchTest, AdjustStockBatchTouchesOnlyTheBatch) {
  auto milk = product("奶粉");
  auto main = warehouse("主仓");
  exec("INSERT INTO stock (product_id, warehouse_id, quantity) VALUES (?, ?, 10)", {milk, main});
  batch(milk, main, "L1", "2024-09-01", 10);
  // A zero delta, a missing product or a missing warehouse each give the required-fields message.
  for (const char* params : {R"({"product_id":1,"warehouse_id":1,"delta_qty":0})",
                             R"({"warehouse_id":1,"delta_qty":2})", R"({"product_id":1,"delta_qty":2})"}) {
    EXPECT_EQ(action("AdjustStockBatch", params).message, "商品、仓库与调整数量必填") << params;
  }
  // A string product_id is caught earlier, by the parameter reader.
  EXPECT_TRUE(action("AdjustStockBatch", R"({"product_id":"1"})").message.starts_with("参数错误: "));

  // " L1 " is trimmed to match the existing L1 batch. A delta of -3 is logged as direction -1 with
  // quantity 3.
  auto r = action("AdjustStockBatch", fmt::format(R"({{"product_id":{},"warehouse_id":{},"batch_no":" L1 ",
      "delta_qty":-3}})",
                                                  milk, main));
  ASSERT_TRUE(r.success) << r.message;
  EXPECT_EQ(r.message, "调整成功");
  EXPECT_EQ(batch_qty(milk, main, "L1"), 7);
  EXPECT_EQ(scalar("SELECT quantity FROM stock").as_double(), 10) << "the core stock stays";
  EXPECT_EQ(rows_in("stock_log"), 0);
  Json log = action("ListBatchLogs").data;
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["biz_type"], "batch_adjust");
  EXPECT_EQ(log[0]["direction"], -1);
  EXPECT_EQ(log[0]["quantity"], 3.0);

  // A new batch with its dates; an empty number corrects the unbatched remainder.
  ASSERT_TRUE(action("AdjustStockBatch", fmt::format(R"({{"product_id":{},"warehouse_id":{},"batch_no":"L9",
      "prod_date":"2024-01-01","expire_date":"2025-01-01","delta_qty":4}})",
                                                     milk, main))
                  .success);
  ASSERT_TRUE(
      action("AdjustStockBatch", fmt::format(R"({{"product_id":{},"warehouse_id":{},"delta_qty":-1.5}})", milk, main))
          .success);
  EXPECT_EQ(scalar("SELECT expire_date FROM stock_batch WHERE batch_no = 'L9'").as_text(), "2025-01-01");
  // An empty batch number adjusts the unbatched row, which may go negative, as here to -1.5.
  EXPECT_EQ(batch_qty(milk, main, ""), -1.5);
  // Document undo never reverses a batch-only correction.
  ASSERT_TRUE(Reverse(db(), "batch_adjust", 0));
  // The Reverse call with id 0 succeeds, and all three adjustment log rows are still there.
  EXPECT_EQ(rows_in("stock_batch_log"), 3);
}

// Today is 2024-05-15. OLD is expired, TODAY and WEEK fall within 7 days, MONTH has exactly 30
// days, and FAR at 31 days is outside. EMPTY has no stock and NOEXP has no date, so neither is
// listed.
TEST_F(BatchTest, ExpiryAlertsAndSummary) {
  auto milk = product("奶粉");
  auto main = warehouse("主仓");
  set_config("alert_days", "30,7");
  auto expired = batch(milk, main, "OLD", "2024-05-14", 1);
  auto today = batch(milk, main, "TODAY", "2024-05-15", 1);
  auto week = batch(milk, main, "WEEK", "2024-05-22", 1);
  auto month = batch(milk, main, "MONTH", "2024-06-14", 1);
  batch(milk, main, "FAR", "2024-06-15", 1);
  batch(milk, main, "EMPTY", "2024-05-16", 0);
  batch(milk, main, "NOEXP", "", 5);

  Json data = action("ListBatchAlerts").data;
  EXPECT_EQ(data["tiers"], Json({30, 7}));
  std::vector<std::pair<std::int64_t, std::string>> got;
  for (const auto& row : data["list"]) got.emplace_back(row["id"].get<std::int64_t>(), row["level"].get<std::string>());
  EXPECT_EQ(got, (std::vector<std::pair<std::int64_t, std::string>>{
                     {expired, "expired"}, {today, "7"}, {week, "7"}, {month, "30"}}));
  // OLD expired yesterday, so it shows -1 days.
  EXPECT_EQ(data["list"][0]["days_left"], -1);
  EXPECT_EQ(data["list"][0]["warehouse_name"], "主仓");
  // "expiring" counts every listed row that has not expired: TODAY, WEEK and MONTH.
  EXPECT_EQ(action("BatchAlertSummary").data, Json({{"expired", 1}, {"expiring", 3}}));

  // With the single tier 3, only OLD and TODAY, at 0 days, remain, because WEEK is 7 days out.
  set_config("alert_days", "3");
  EXPECT_EQ(action("ListBatchAlerts").data["list"].size(), 2u);
  EXPECT_EQ(action("BatchAlertSummary").data, Json({{"expired", 1}, {"expiring", 1}}));
}

TEST_F(BatchTest, ListBatchLogs) {
  auto milk = product("奶粉");
  auto rice = product("大米");
  for (auto [p, no] : {std::pair{milk, "L1"}, {milk, "L2"}, {rice, "L1"}}) {
    // Each adjustment creates its batch and writes one log row, so there are three rows in
    // creation order.
    ASSERT_TRUE(action("AdjustStockBatch",
                       fmt::format(R"({{"product_id":{},"warehouse_id":1,"batch_no":"{}","delta_qty":1}})", p, no))
                    .success);
  }
  auto batches = [&](const std::string& params) {
    std::vector<std::string> out;
    for (const auto& row : action("ListBatchLogs", params).data) {
      out.push_back(row["product_name"].get<std::string>() + row["batch_no"].get<std::string>());
    }
    return out;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(batches("{}"), (Names{"大米L1", "奶粉L2", "奶粉L1"})) << "newest first";
  EXPECT_EQ(batches(R"({"batch_no":"L1"})"), (Names{"大米L1", "奶粉L1"}));
  EXPECT_EQ(batches(fmt::format(R"({{"product_id":{},"batch_no":"L1"}})", milk)), (Names{"奶粉L1"}));
  // The batch number filter is case-sensitive, so lower-case "l1" finds nothing.
  EXPECT_EQ(batches(R"({"batch_no":"l1"})"), Names{});
  // An array in place of an object applies no filter.
  EXPECT_EQ(batches("[]"), (Names{"大米L1", "奶粉L2", "奶粉L1"}));
}

TEST_F(BatchTest, OrderBatchPlan) {
  auto milk = product("奶粉");
  auto rice = product("大米");
  auto main = warehouse("主仓");
  auto side = warehouse("副仓");
  auto m_late = batch(milk, main, "M2", "2024-08-01", 3);
  auto m_rest = batch(milk, main, "", "", 2);
  auto m_early = batch(milk, side, "M1", "2024-06-01", 1);
  batch(milk, main, "M0", "2024-05-01", 0);
  auto r_one = batch(rice, main, "R1", "", 4);

  // An empty or missing product_ids gives an empty object with no plan and no config. An unknown
  // product gives an empty plan, with the config beside it.
  EXPECT_EQ(action("GetOrderBatchPlan", R"({"product_ids":[]})").data, Json::object());
  EXPECT_EQ(action("GetOrderBatchPlan", "{}").data, Json::object());
  EXPECT_EQ(action("GetOrderBatchPlan", R"({"product_ids":[999]})").data,
            Json({{"plan", Json::object()}, {"config", config_json("fefo", "30,7", 1, 1)}}));
  // A string in place of the id array is refused by the parameter reader.
  EXPECT_TRUE(action("GetOrderBatchPlan", R"({"product_ids":"1"})").message.starts_with("参数错误: "));

  Json plan = action("GetOrderBatchPlan", fmt::format(R"({{"product_ids":[{},{}]}})", rice, milk)).data["plan"];
  auto ids = [](const Json& rows) {
    std::vector<std::int64_t> out;
    for (const auto& row : rows) out.push_back(row["id"].get<std::int64_t>());
    return out;
  };
  using Ids = std::vector<std::int64_t>;
  // Plans are keyed by product id as text. Milk's batches span both warehouses: earliest expiry
  // first, the undated remainder last, and the zero-quantity M0 left out.
  EXPECT_EQ(ids(plan[std::to_string(milk)]), (Ids{m_early, m_late, m_rest}));
  EXPECT_EQ(ids(plan[std::to_string(rice)]), (Ids{r_one}));
  // Plan rows leave warehouse_name empty, although the side warehouse has a name.
  EXPECT_EQ(plan[std::to_string(milk)][0]["warehouse_name"], "");
  EXPECT_EQ(plan[std::to_string(milk)][0]["product_name"], "奶粉");

  plan =
      action("GetOrderBatchPlan", fmt::format(R"({{"warehouse_id":{},"product_ids":[{}]}})", main, milk)).data["plan"];
  EXPECT_EQ(ids(plan[std::to_string(milk)]), (Ids{m_late, m_rest}));
  EXPECT_EQ(plan.size(), 1u);
}

TEST_F(BatchTest, UnknownActionsNameTheActionAsSent) {
  // Action names are case-sensitive. Another module's action is unknown here, and the message
  // repeats the name exactly as sent.
  EXPECT_EQ(action("getbatchconfig").message, "未知方法: getbatchconfig");
  EXPECT_FALSE(action("getbatchconfig").success);
  EXPECT_EQ(action("ListCommissionRules").message, "未知方法: ListCommissionRules");
}

}  // namespace
}  // namespace orlu::industry::batchexp
