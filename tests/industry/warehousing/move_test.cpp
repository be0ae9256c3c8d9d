// Location stock and move orders: confirmation on rows of several batches
// and cells, the line rules of a save, deletion, the stock, batch and
// expiry lists, and two confirmations of one draft at once.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "industry/warehousing/location_fixture.h"
#include "industry/warehousing/move.h"

namespace orlu::testing {
namespace {

// Local noon of 10 June 2026 in a time zone 8 hours east of UTC.
SystemTime june_10() { return std::chrono::sys_days{std::chrono::year{2026} / 6 / 10} + std::chrono::hours{4}; }

class MoveTest : public LocationTreeTest {
 protected:
  // Runs the base fixture's setup, builds the location tree, and takes the first four boxes as
  // cells a to d, so make_tree must yield at least four boxes. What exec answers for each product
  // INSERT is kept and used as that product's id in every row and line below.
  void SetUp() override {
    LocationTreeTest::SetUp();
    make_tree();
    a_ = boxes_[0];
    b_ = boxes_[1];
    c_ = boxes_[2];
    d_ = boxes_[3];
    apple_ = exec("INSERT INTO product (code, name) VALUES ('P-APPLE', '苹果')");
    pear_ = exec("INSERT INTO product (code, name) VALUES ('P-PEAR', '梨')");
  }

  // One location-stock row to seed. Brace lists in the cases fill the fields in this order:
  // product, cell, batch, quantity, expiry, cost, SKU, warehouse. Fields left out stay zero or
  // empty.
  struct Row {
    std::int64_t product_id = 0;
    std::int64_t location_id = 0;
    std::string batch_no;
    double quantity = 0;
    std::string expire_date;
    double cost_price = 0;
    std::int64_t sku_id = 0;
    std::int64_t warehouse_id = 0;
  };
  // A warehouse_id of 0 is stored as wh1_, so this helper never writes a row with warehouse 0.
  void add_row(const Row& r) {
    exec(
        "INSERT INTO wh_location_stock (product_id, sku_id, warehouse_id, location_id, batch_no, expire_date, "
        "quantity, cost_price) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        {r.product_id, r.sku_id, r.warehouse_id ? r.warehouse_id : wh1_, r.location_id, r.batch_no, r.expire_date,
         r.quantity, r.cost_price});
  }
  // Every location-stock row as "product/sku@cell[batch]=quantity exp date cost price", by id.
  std::vector<std::string> rows() {
    // Ordering by id keeps rows in insertion order. Rows that a confirmation creates therefore
    // come after the seeded ones in the expected lists.
    auto read = db().Query(
        "SELECT product_id, sku_id, location_id, batch_no, quantity, expire_date, cost_price, warehouse_id "
        "FROM wh_location_stock ORDER BY id");
    EXPECT_TRUE(read.has_value());
    std::vector<std::string> out;
    for (const auto& r : *read) {
      // fmt prints each double in its shortest round-trip form. A stored 0.3 prints as "0.3",
      // while a sum such as 0.1 + 0.2 would print as 0.30000000000000004 and fail the comparison.
      out.push_back(fmt::format("{}/{}@{}[{}]={} exp {} cost {} wh {}", r.get_int(0), r.get_int(1), r.get_int(2),
                                r.get_text(3), r.get_double(4), r.get_text(5), r.get_double(6), r.get_int(7)));
    }
    return out;
  }
  std::string row(std::int64_t product, std::int64_t cell, const std::string& batch, double qty,
                  const std::string& expire = "", double cost = 0, std::int64_t wh = 0) {
    // Builds the expected text for a row with SKU 0, so it cannot describe SKU rows. A wh of 0
    // stands for wh1_. For example, row(apple_, a_, "B1", 5) gives "<apple>/0@<a>[B1]=5 exp  cost
    // 0 wh <wh1>", with two spaces where the expiry is empty.
    return fmt::format("{}/0@{}[{}]={} exp {} cost {} wh {}", product, cell, batch, qty, expire, cost, wh ? wh : wh1_);
  }

  static Json line(std::int64_t product, std::int64_t from, std::int64_t to, double qty, const std::string& batch = "",
                   const std::string& expire = "", double cost = 0) {
    // One move line in the JSON shape SaveMove reads. A from or to of 0 means that side has no
    // cell.
    return Json{{"product_id", product}, {"batch_no", batch}, {"expire_date", expire}, {"from_location_id", from},
                {"to_location_id", to},  {"quantity", qty},   {"cost_price", cost}};
  }
  // Saves a draft with a number of its own and answers its id.
  std::int64_t draft(const std::string& type, const Json& lines) {
    // The counter gives each draft in a test its own order number, "T-1", "T-2" and so on. This
    // keeps the unique order_no index from refusing a second draft.
    auto r = action("SaveMove", Json{{"order_no", "T-" + std::to_string(++drafts_)},
                                     {"warehouse_id", wh1_},
                                     {"move_type", type},
                                     {"items", lines}});
    EXPECT_TRUE(r.success) << r.message;
    // Answers 0 when the reply has no id, which the callers treat as a failed save.
    return r.data.value("id", std::int64_t{0});
  }
  std::int64_t status_of(std::int64_t move) {
    // Status 0 is a draft and 1 is confirmed, as the confirmation cases check.
    return scalar("SELECT status FROM wh_move WHERE id = ?", {move}).as_int();
  }

  std::int64_t a_ = 0, b_ = 0, c_ = 0, d_ = 0;
  std::int64_t apple_ = 0, pear_ = 0;
  int drafts_ = 0;
};

// Each case clears the stock, seeds its rows, saves a fresh draft and confirms it. It then checks
// the reply, the move's status and the whole stock table.
TEST_F(MoveTest, ConfirmationCases) {
  struct Case {
    const char* name;
    std::vector<Row> before;
    std::string type;
    Json lines;
    // The message is a fmt template. Its {apple} and {a} placeholders are filled with the ids when
    // each case runs.
    const char* message;  // "" for success
    std::vector<std::string> after;
  };
  // Two cases show the trickier rules. In the third case, the first line takes 3 of 5, leaving 2
  // for a line that needs 4; the refusal quotes 2, yet the table keeps 5, so no line is kept when
  // any line fails. In the fourth case, a to b 4 creates a b row, and b to c 4 empties it, so that
  // row is removed. The new c row takes the line's empty expiry and zero cost, not the source
  // row's.
  const std::vector<Case> cases = {
      {"a pick of exactly what the row holds empties it and the row goes",
       {{apple_, a_, "B1", 5}},
       "pick",
       Json::array({line(apple_, a_, 0, 5, "B1")}),
       "",
       {}},
      {"the product only under another batch counts as none",
       {{apple_, a_, "B1", 5}},
       "pick",
       Json::array({line(apple_, a_, 0, 2, "B2")}),
       "货位库存不足:商品#{apple} 批次[B2] 来源货位#{a} 现存 0,需出 2",
       {row(apple_, a_, "B1", 5)}},
      {"two lines drawing 3 and 4 from 5: nothing is applied",
       {{apple_, a_, "B1", 5}, {pear_, b_, "", 9}},
       "relocate",
       Json::array({line(apple_, a_, c_, 3, "B1"), line(apple_, a_, c_, 4, "B1")}),
       "货位库存不足:商品#{apple} 批次[B1] 来源货位#{a} 现存 2,需出 4",
       {row(apple_, a_, "B1", 5), row(pear_, b_, "", 9)}},
      {"a line may draw on what an earlier line brought into an empty cell",
       {{apple_, a_, "B1", 5, "2027-01-01", 3.5}},
       "relocate",
       Json::array({line(apple_, a_, b_, 4, "B1"), line(apple_, b_, c_, 4, "B1")}),
       "",
       {row(apple_, a_, "B1", 1, "2027-01-01", 3.5), row(apple_, c_, "B1", 4)}},
      {"rows at 0 or below go anywhere in the book, not only this move's",
       {{apple_, a_, "", 5}, {pear_, d_, "", 0}, {pear_, c_, "X", -2, "", 0, 0, wh2_}, {pear_, b_, "", 0.5}},
       "putaway",
       Json::array({line(apple_, 0, a_, 1)}),
       "",
       {row(apple_, a_, "", 6), row(pear_, b_, "", 0.5)}},
      {"an empty expiry date keeps the row's, a given one replaces it, the cost never changes",
       {{apple_, a_, "B1", 1, "2027-01-01", 2}, {apple_, b_, "B1", 1, "2027-01-01", 2}},
       "putaway",
       Json::array({line(apple_, 0, a_, 2, "B1", "", 9), line(apple_, 0, b_, 2, "B1", "2028-02-02", 9)}),
       "",
       {row(apple_, a_, "B1", 3, "2027-01-01", 2), row(apple_, b_, "B1", 3, "2028-02-02", 2)}},
      {"a new row takes the move's warehouse, the line's dates and cost",
       {},
       "putaway",
       Json::array({line(pear_, 0, d_, 2.5, "N", "2026-12-31", 7.25)}),
       "",
       {row(pear_, d_, "N", 2.5, "2026-12-31", 7.25)}},
      {"the type plays no part: a pick line's target gains, a putaway line's source loses",
       {{apple_, a_, "", 5}},
       "pick",
       Json::array({line(apple_, a_, b_, 2)}),
       "",
       {row(apple_, a_, "", 3), row(apple_, b_, "", 2)}},
      {"quantities in the shortage message print as %g",
       {{apple_, a_, "", 1234567}},
       "pick",
       Json::array({line(apple_, a_, 0, 1234567.5)}),
       "货位库存不足:商品#{apple} 批次[] 来源货位#{a} 现存 1.234567e+06,需出 1.2345675e+06",
       {row(apple_, a_, "", 1234567)}},
      {"SKUs are rows of their own",
       {{apple_, a_, "", 5, "", 0, 7}},
       "pick",
       Json::array({line(apple_, a_, 0, 1)}),
       "货位库存不足:商品#{apple} 批次[] 来源货位#{a} 现存 0,需出 1",
       {fmt::format("{}/7@{}[]=5 exp  cost 0 wh {}", apple_, a_, wh1_)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the stock is cleared between cases. Moves from earlier cases remain in the table, but
    // every case confirms a draft of its own.
    exec("DELETE FROM wh_location_stock");
    for (const auto& r : c.before) add_row(r);
    const auto move = draft(c.type, c.lines);
    ASSERT_NE(move, 0);
    auto r = action("ConfirmMove", Json{{"id", move}});
    std::string expected = c.message;
    // fmt::runtime is needed because the template is only known at run time. An empty template
    // formats to empty, which picks the success branch.
    expected = fmt::format(fmt::runtime(expected), fmt::arg("apple", apple_), fmt::arg("a", a_));
    if (expected.empty()) {
      EXPECT_TRUE(r.success) << r.message;
      EXPECT_EQ(r.message, "已确认,货位库存已更新");
      EXPECT_EQ(status_of(move), 1);
    } else {
      EXPECT_FALSE(r.success);
      EXPECT_EQ(r.message, expected);
      // A refused confirmation leaves the move a draft, so it can still be confirmed later.
      EXPECT_EQ(status_of(move), 0);
    }
    // Comparing the whole table also catches a leftover row at zero and any row created in the
    // wrong cell.
    EXPECT_EQ(rows(), c.after);
  }
}

// Checks that quantities add up as decimals, not as raw doubles. In doubles, 0.7 + 0.1 is
// 0.7999999999999999, which would refuse a pick of 0.8. Likewise 0.1 + 0.2 is 0.30000000000000004,
// and ten additions of 0.1 give 0.9999999999999999. Each case expects the source row to empty
// exactly.
TEST_F(MoveTest, DecimalQuantitiesAddAndTakeLikeTheLedgerCountsThem) {
  struct Step {
    std::string type;
    std::int64_t from, to;
    double quantity;
  };
  struct Case {
    std::string what;
    std::vector<Step> steps;
    std::vector<std::string> rows;  // afterwards
  };
  // Ten putaways of 0.1 into a, followed by a pick of 1 from a.
  std::vector<Step> tenths(10, Step{"putaway", 0, a_, 0.1});
  tenths.push_back({"pick", a_, 0, 1});
  const std::vector<Case> cases = {
      {"putaways of 0.7 and 0.1, then 0.8 out",
       {{"putaway", 0, a_, 0.7}, {"putaway", 0, a_, 0.1}, {"pick", a_, 0, 0.8}},
       {}},
      {"putaways of 0.1 and 0.2, then 0.3 moved on",
       {{"putaway", 0, a_, 0.1}, {"putaway", 0, a_, 0.2}, {"relocate", a_, b_, 0.3}},
       {row(apple_, b_, "", 0.3)}},
      {"ten putaways of 0.1, then 1 out", tenths, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    exec("DELETE FROM wh_location_stock");
    for (const auto& s : c.steps) {
      // Each step is its own draft and confirmation, so the sums build up in the stored row across
      // separate confirmations.
      auto done =
          action("ConfirmMove", Json{{"id", draft(s.type, Json::array({line(apple_, s.from, s.to, s.quantity)}))}});
      // ASSERT stops the test at the first refused step, since the later steps depend on it.
      ASSERT_TRUE(done.success) << done.message;
    }
    EXPECT_EQ(rows(), c.rows);
  }

  // A shortage still names the quantities as the ledger counts them.
  exec("DELETE FROM wh_location_stock");
  // Puts 0.7 and then 0.1 into a, which leaves a stored 0.8.
  for (double q : {0.7, 0.1}) {
    ASSERT_TRUE(action("ConfirmMove", Json{{"id", draft("putaway", Json::array({line(apple_, 0, a_, q)}))}}).success);
  }
  // Asks for 1e-7 more than the row holds. The refusal must still happen and must quote 0.8, not
  // 0.7999999999999999.
  auto short_by_a_crumb =
      action("ConfirmMove", Json{{"id", draft("pick", Json::array({line(apple_, a_, 0, 0.8000001)}))}});
  EXPECT_EQ(short_by_a_crumb.message,
            fmt::format("货位库存不足:商品#{} 批次[] 来源货位#{} 现存 0.8,需出 0.8000001", apple_, a_));

  // A crumb an older version left behind goes at the next confirmation.
  add_row({.product_id = pear_, .location_id = c_, .quantity = 5.551115123125783e-17});
  ASSERT_TRUE(action("ConfirmMove", Json{{"id", draft("pick", Json::array({line(apple_, a_, 0, 0.8)}))}}).success);
  EXPECT_EQ(rows(), std::vector<std::string>{});
}

// The ids "7" as text, a missing id and unparseable text all get the same missing-id message. An
// unknown id, a move without lines, and a second confirmation each get messages of their own.
TEST_F(MoveTest, ConfirmationRefusals) {
  add_row({apple_, a_, "", 5});
  const auto move = draft("pick", Json::array({line(apple_, a_, 0, 1)}));
  // Inserted directly rather than through SaveMove, so this move has no lines.
  const auto bare = exec("INSERT INTO wh_move (order_no, warehouse_id, move_type) VALUES ('MV-BARE', ?, 'x')", {wh1_});
  struct Case {
    std::string params;
    const char* message;
  };
  const Case cases[] = {
      {"{}", "缺少 ID"},
      {R"({"id":"7"})", "缺少 ID"},
      {"not json", "缺少 ID"},
      {R"({"id":999999})", "移库单不存在"},
      {to_text(Json{{"id", bare}}), "移库单无明细"},
  };
  for (const auto& c : cases) {
    // Here the parameters are passed as raw text, so malformed input reaches the action unparsed.
    auto r = action("ConfirmMove", c.params);
    EXPECT_FALSE(r.success) << c.params;
    EXPECT_EQ(r.message, c.message) << c.params;
  }
  ASSERT_TRUE(action("ConfirmMove", Json{{"id", move}}).success);
  auto again = action("ConfirmMove", Json{{"id", move}});
  EXPECT_FALSE(again.success);
  EXPECT_EQ(again.message, "该移库单已确认,请勿重复操作");
  // The pick was applied once: 5 became 4, even though confirmation was asked for twice.
  EXPECT_EQ(rows(), std::vector<std::string>{row(apple_, a_, "", 4)});
}

TEST_F(MoveTest, TwoConfirmationsAtOnceApplyTheLinesOnce) {
  add_row({apple_, a_, "", 10});
  const auto move = draft("relocate", Json::array({line(apple_, a_, b_, 3), line(apple_, a_, c_, 2)}));
  // The latch is released only when both threads have arrived, so the two confirmations start
  // together and overlap.
  std::latch start(2);
  PsiResult first, second;
  auto confirm = [&](PsiResult& out) {
    start.arrive_and_wait();
    out = action("ConfirmMove", Json{{"id", move}});
  };
  std::thread t1([&] { confirm(first); });
  std::thread t2([&] { confirm(second); });
  t1.join();
  t2.join();
  // Since the flags differ, exactly one confirmation succeeded.
  ASSERT_NE(first.success, second.success) << first.message << " / " << second.message;
  EXPECT_EQ((first.success ? second : first).message, "该移库单已确认,请勿重复操作");
  // Each line was applied once: 10 - 3 - 2 = 5 stays in a, 3 goes to b and 2 goes to c.
  EXPECT_EQ(rows(), (std::vector<std::string>{row(apple_, a_, "", 5), row(apple_, b_, "", 3), row(apple_, c_, "", 2)}));
  EXPECT_EQ(status_of(move), 1);
}

// Either order may win. The test only requires that the loser's message, the lines and the stock
// all agree with the winner.
TEST_F(MoveTest, AConfirmationAndADeletionAtOnceLeaveOneOutcome) {
  add_row({apple_, a_, "", 10});
  const auto move = draft("relocate", Json::array({line(apple_, a_, b_, 3)}));
  std::latch start(2);
  PsiResult confirmed, deleted;
  std::thread t1([&] {
    start.arrive_and_wait();
    confirmed = action("ConfirmMove", Json{{"id", move}});
  });
  std::thread t2([&] {
    start.arrive_and_wait();
    deleted = action("DeleteMove", Json{{"id", move}});
  });
  t1.join();
  t2.join();
  ASSERT_NE(confirmed.success, deleted.success) << confirmed.message << " / " << deleted.message;
  if (confirmed.success) {
    // Confirmed first: the move and its line stay, the stock moved.
    EXPECT_EQ(deleted.message, "已确认的移库单不可删除");
    // A confirmed move keeps its line.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM wh_move_item WHERE move_id = ?", {move}).as_int(), 1);
    EXPECT_EQ(rows(), (std::vector<std::string>{row(apple_, a_, "", 7), row(apple_, b_, "", 3)}));
  } else {
    // Deleted first: nothing moved.
    EXPECT_EQ(confirmed.message, "移库单不存在");
    // The deletion removed the move's lines along with the move.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM wh_move_item WHERE move_id = ?", {move}).as_int(), 0);
    EXPECT_EQ(rows(), std::vector<std::string>{row(apple_, a_, "", 10)});
  }
}

// Every line is checked: in the pick case with two lines, only the second line lacks a source. An
// empty type gets the same message as relocate. The two saves that pass have different types, so
// their generated numbers do not collide.
TEST_F(MoveTest, SaveChecksTheLinesOfEachType) {
  struct Case {
    const char* type;
    Json lines;
    const char* message;
  };
  const Case cases[] = {
      {"relocate", Json::array(), "请至少添加一条明细"},
      {"pick", Json::array({line(apple_, a_, 0, 0)}), "明细数量必须大于 0"},
      {"pick", Json::array({line(apple_, a_, 0, -1)}), "明细数量必须大于 0"},
      {"pick", Json::array({line(apple_, a_, 0, 1), line(apple_, 0, b_, 1)}), "下架必须指定来源货位"},
      {"putaway", Json::array({line(apple_, a_, 0, 1)}), "上架必须指定目标货位"},
      {"relocate", Json::array({line(apple_, a_, 0, 1)}), "移位必须同时指定来源与目标货位"},
      {"", Json::array({line(apple_, 0, b_, 1)}), "移位必须同时指定来源与目标货位"},
      {"relocate", Json::array({line(apple_, a_, a_, 1)}), "来源与目标货位不能相同"},
      // A type of its own knows only the quantity rule.
      {"adjust", Json::array({line(apple_, 0, 0, 1)}), ""},
      {"putaway", Json::array({line(apple_, a_, b_, 1)}), ""},
  };
  for (const auto& c : cases) {
    auto r = action("SaveMove", Json{{"warehouse_id", wh1_}, {"move_type", c.type}, {"items", c.lines}});
    // An empty expected message means the save must succeed.
    EXPECT_EQ(r.success, *c.message == '\0') << c.type << " " << c.lines;
    if (*c.message != '\0') {
      EXPECT_EQ(r.message, c.message) << c.type << " " << c.lines;
    }
  }
  // Only the two accepted saves were stored, so a refused save writes no header.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM wh_move").as_int(), 2);
  // A quantity given as the text "2" fails to parse. The reply's message starts with the
  // parse-failure prefix, which rfind with position 0 checks.
  auto bad = action("SaveMove", std::string(R"({"items":[{"quantity":"2"}]})"));
  EXPECT_FALSE(bad.success);
  EXPECT_EQ(bad.message.rfind("参数解析失败: ", 0), 0u) << bad.message;
  // An unterminated array fails in the same way.
  EXPECT_EQ(action("SaveMove", std::string("[")).message.rfind("参数解析失败: ", 0), 0u);
}

TEST_F(MoveTest, SaveNumbersFillsDefaultsAndReplacesTheLines) {
  // "CST-8" is a POSIX zone eight hours east of UTC. With the clock at 04:00 UTC, the local time
  // is 12:00:00 on 2026-06-10. That time yields RL20260610120000: the type's prefix, then
  // yyyymmddHHMMSS.
  ScopedTimeZone tz{"CST-8"};
  ScopedClock clock{june_10};
  // No type, date or number is sent. The save fills in relocate, today's local date and a
  // generated number.
  auto r = action("SaveMove", Json{{"warehouse_id", wh1_},
                                   {"operator", "小王"},
                                   {"remark", "r"},
                                   {"items", Json::array({line(apple_, a_, b_, 2, "B1")})}});
  ASSERT_TRUE(r.success) << r.message;
  EXPECT_EQ(r.message, "保存成功");
  const auto id = r.data["id"].get<std::int64_t>();
  EXPECT_EQ(r.data["order_no"], "RL20260610120000");
  EXPECT_EQ(r.data["move_type"], "relocate");
  EXPECT_EQ(r.data["move_date"], "2026-06-10");
  EXPECT_EQ(r.data["operator"], "小王");
  EXPECT_EQ(r.data["items"].size(), 1u);

  // Another move of the same type in the same second is refused by the number's index.
  auto twin = action("SaveMove", Json{{"warehouse_id", wh1_}, {"items", Json::array({line(apple_, a_, b_, 1)})}});
  EXPECT_FALSE(twin.success);
  EXPECT_EQ(twin.message, "数据库操作失败: UNIQUE constraint failed: wh_move.order_no");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM wh_move").as_int(), 1);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM wh_move_item").as_int(), 1);
  struct Numbered {
    const char* type;
    const char* number;
  };
  // Pick uses PK, putaway uses PA, and a type outside the known ones uses MV.
  for (const auto& n : {Numbered{"pick", "PK20260610120000"}, Numbered{"putaway", "PA20260610120000"},
                        Numbered{"盘点", "MV20260610120000"}}) {
    EXPECT_EQ(industry::warehousing::genMoveNo(n.type), n.number);
  }

  // Saving again: header fields change, lines are replaced, number and status stay.
  auto again = action("SaveMove", Json{{"id", id},
                                       {"warehouse_id", wh2_},
                                       {"move_type", "relocate"},
                                       {"move_date", "2026-06-11"},
                                       {"items", Json::array({line(pear_, c_, d_, 2), line(pear_, d_, c_, 1)})}});
  ASSERT_TRUE(again.success) << again.message;
  EXPECT_EQ(again.data["order_no"], "RL20260610120000");
  auto got = action("GetMove", Json{{"id", id}});
  ASSERT_TRUE(got.success) << got.message;
  EXPECT_EQ(got.data["warehouse_id"], wh2_);
  EXPECT_EQ(got.data["move_date"], "2026-06-11");
  EXPECT_EQ(got.data["order_no"], "RL20260610120000");
  EXPECT_EQ(got.data["status"], 0);
  ASSERT_EQ(got.data["items"].size(), 2u);
  // Lines come back in saved order, with the product name joined in.
  EXPECT_EQ(got.data["items"][0]["product_name"], "梨");
  EXPECT_EQ(got.data["items"][0]["from_location_id"], c_);
  EXPECT_EQ(got.data["items"][1]["to_location_id"], c_);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM wh_move_item").as_int(), 2);

  auto missing = action("SaveMove", Json{{"id", 999999}, {"items", Json::array({line(apple_, a_, b_, 1)})}});
  EXPECT_EQ(missing.message, "移库单不存在");

  // Gives c 5 pears, so that c to d 2 succeeds. Then d to c 1 draws on what the first line brought
  // into d.
  add_row({pear_, c_, "", 5});
  ASSERT_TRUE(action("ConfirmMove", Json{{"id", id}}).success);
  auto locked = action("SaveMove", Json{{"id", id}, {"items", Json::array({line(apple_, a_, b_, 1)})}});
  EXPECT_FALSE(locked.success);
  EXPECT_EQ(locked.message, "已确认的移库单不可修改");
  // The refused save left both lines of the confirmed move in place.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM wh_move_item WHERE move_id = ?", {id}).as_int(), 2);
}

TEST_F(MoveTest, GetAndDelete) {
  const auto move = draft("pick", Json::array({line(apple_, a_, 0, 1), line(pear_, b_, 0, 1)}));
  const auto bare = exec("INSERT INTO wh_move (order_no, warehouse_id, move_type) VALUES ('MV-BARE', ?, 'x')", {wh1_});
  // A move without lines comes back with no items key at all, not an empty array.
  auto got = action("GetMove", Json{{"id", bare}});
  ASSERT_TRUE(got.success) << got.message;
  EXPECT_FALSE(got.data.contains("items"));
  EXPECT_EQ(action("GetMove", Json::object()).message, "缺少 ID");
  EXPECT_EQ(action("GetMove", Json{{"id", 999999}}).message, "移库单不存在");

  struct Case {
    Json params;
    const char* message;
  };
  const Case refusals[] = {{Json::object(), "缺少 ID"}, {Json{{"id", 999999}}, "移库单不存在"}};
  // DeleteMove refuses a missing or unknown id with the same messages as GetMove.
  for (const auto& c : refusals) EXPECT_EQ(action("DeleteMove", c.params).message, c.message);

  auto deleted = action("DeleteMove", Json{{"id", move}});
  ASSERT_TRUE(deleted.success) << deleted.message;
  EXPECT_EQ(deleted.message, "已删除");
  // Deleting a draft removes its lines as well as its header.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM wh_move_item WHERE move_id = ?", {move}).as_int(), 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM wh_move WHERE id = ?", {move}).as_int(), 0);

  add_row({apple_, a_, "", 5});
  const auto confirmed = draft("pick", Json::array({line(apple_, a_, 0, 1)}));
  ASSERT_TRUE(action("ConfirmMove", Json{{"id", confirmed}}).success);
  auto refused = action("DeleteMove", Json{{"id", confirmed}});
  EXPECT_FALSE(refused.success);
  EXPECT_EQ(refused.message, "已确认的移库单不可删除");
  // A confirmed move is kept whole, lines included.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM wh_move_item WHERE move_id = ?", {confirmed}).as_int(), 1);
}

TEST_F(MoveTest, ListMovesFiltersStatusOnlyWhenGiven) {
  add_row({apple_, a_, "", 5});
  const auto first = draft("pick", Json::array({line(apple_, a_, 0, 1)}));
  const auto second = draft("putaway", Json::array({line(apple_, 0, a_, 1)}));
  ASSERT_TRUE(action("ConfirmMove", Json{{"id", first}}).success);
  auto ids = [&](const std::string& params) {
    auto r = action("ListMoves", params);
    EXPECT_TRUE(r.success) << r.message;
    std::vector<std::int64_t> out;
    for (const auto& m : r.data) {
      // The list gives headers only, never lines.
      EXPECT_FALSE(m.contains("items"));
      out.push_back(m["id"].get<std::int64_t>());
    }
    return out;
  };
  using Ids = std::vector<std::int64_t>;
  // The move saved later comes first.
  EXPECT_EQ(ids("{}"), (Ids{second, first}));
  // A null status counts as no filter.
  EXPECT_EQ(ids(R"({"status":null})"), (Ids{second, first}));
  EXPECT_EQ(ids(R"({"status":0})"), Ids{second});
  EXPECT_EQ(ids(R"({"status":1})"), Ids{first});
  EXPECT_EQ(ids(R"({"move_type":"pick"})"), Ids{first});
  EXPECT_EQ(ids(to_text(Json{{"warehouse_id", wh2_}})), Ids{});
  // An empty result is an empty JSON array.
  EXPECT_EQ(action("ListMoves", Json{{"warehouse_id", wh2_}}).data, Json::array());
}

TEST_F(MoveTest, LocationStockList) {
  add_row({apple_, b_, "L2", 1, "2027-05-01"});
  add_row({apple_, a_, "L1", 2, "2026-01-01"});
  // The batch " X" starts with a space and sits in the second warehouse. It shows that a non-blank
  // keyword is matched with its spaces kept.
  add_row({pear_, a_, " X", 3, "", 0, 0, wh2_});
  auto ids = [&](const Json& params) {
    auto r = action("ListLocationStock", params);
    EXPECT_TRUE(r.success) << r.message;
    std::vector<std::string> out;
    for (const auto& s : r.data) out.push_back(s["batch_no"].get<std::string>());
    return out;
  };
  using Batches = std::vector<std::string>;
  // Product, then expiry date as text, then cell.
  EXPECT_EQ(ids(Json::object()), (Batches{"L1", "L2", " X"}));
  EXPECT_EQ(ids(Json{{"warehouse_id", wh1_}}), (Batches{"L1", "L2"}));
  EXPECT_EQ(ids(Json{{"location_id", a_}}), (Batches{"L1", " X"}));
  // The cell only, not its subtree.
  EXPECT_EQ(ids(Json{{"location_id", bins_[0]}}), Batches{});
  EXPECT_EQ(ids(Json{{"product_id", pear_}}), Batches{" X"});
  // A keyword matches the product code, the product name or the batch. The "L_" and "%" cases find
  // nothing, so LIKE wildcards are taken literally. An all-blank keyword is ignored, and " L"
  // finds nothing because of its leading space.
  EXPECT_EQ(ids(Json{{"keyword", "P-APP"}}), (Batches{"L1", "L2"}));
  EXPECT_EQ(ids(Json{{"keyword", "梨"}}), Batches{" X"});
  EXPECT_EQ(ids(Json{{"keyword", "L2"}}), Batches{"L2"});
  EXPECT_EQ(ids(Json{{"keyword", "L_"}}), Batches{});
  EXPECT_EQ(ids(Json{{"keyword", "%"}}), Batches{});
  EXPECT_EQ(ids(Json{{"keyword", "   "}}), (Batches{"L1", "L2", " X"}));
  EXPECT_EQ(ids(Json{{"keyword", " X"}}), Batches{" X"});
  EXPECT_EQ(ids(Json{{"keyword", " L"}}), Batches{});

  auto r = action("ListLocationStock", Json{{"location_id", b_}});
  ASSERT_EQ(r.data.size(), 1u);
  // The whole object is compared, so any field added or dropped fails the check. prod_date comes
  // back as "" though the seeded row never set it.
  const Json expected = {
      {"id", r.data[0]["id"]},  {"product_id", apple_},      {"sku_id", 0},
      {"product_name", "苹果"}, {"product_code", "P-APPLE"}, {"warehouse_id", wh1_},
      {"location_id", b_},      {"location_name", "B12"},    {"location_code", ""},
      {"batch_no", "L2"},       {"prod_date", ""},           {"expire_date", "2027-05-01"},
      {"quantity", 1.0},        {"cost_price", 0.0},         {"updated_at", r.data[0]["updated_at"]},
  };
  EXPECT_EQ(r.data[0], expected);
  // updated_at is filled by the store itself.
  EXPECT_FALSE(r.data[0]["updated_at"].get<std::string>().empty());
}

// Batches are summed across cells per product and batch: N1 gives 2 + 3 = 5. Rows with no batch,
// and groups that sum to 0, are left out. The order is by expiry as text, so an empty expiry sorts
// first.
TEST_F(MoveTest, BatchSummary) {
  add_row({apple_, a_, "", 9});                  // no batch: left out
  add_row({apple_, a_, "N1", 2, "2027-01-01"});  // N1 sums to 5
  add_row({apple_, b_, "N1", 3, "2027-03-01"});
  add_row({pear_, a_, "Z", 2, "2026-01-01"});  // sums to 0: left out
  add_row({pear_, b_, "Z", -2});
  add_row({pear_, c_, "NOEXP", 1});  // no expiry: first
  add_row({apple_, c_, "W2", 4, "2026-08-01", 0, 0, wh2_});
  auto r = action("ListBatches", Json::object());
  ASSERT_TRUE(r.success) << r.message;
  ASSERT_EQ(r.data.size(), 3u);
  EXPECT_EQ(r.data[0], (Json{{"product_id", pear_},
                             {"product_name", "梨"},
                             {"product_code", "P-PEAR"},
                             {"batch_no", "NOEXP"},
                             {"prod_date", ""},
                             {"expire_date", ""},
                             {"quantity", 1.0}}));
  EXPECT_EQ(r.data[1]["batch_no"], "W2");
  EXPECT_EQ(r.data[2]["batch_no"], "N1");
  // The N1 group shows 2027-03-01, the later of its two rows' dates.
  EXPECT_EQ(r.data[2]["expire_date"], "2027-03-01");
  EXPECT_EQ(r.data[2]["quantity"], 5.0);
  auto one = action("ListBatches", Json{{"warehouse_id", wh2_}});
  ASSERT_EQ(one.data.size(), 1u);
  EXPECT_EQ(one.data[0]["batch_no"], "W2");
  // A keyword that matches nothing gives an empty array.
  EXPECT_EQ(action("ListBatches", Json{{"keyword", "nothing"}}).data, Json::array());
}

// "Today" is the local 2026-06-10. The limit is inclusive, and already expired rows count. Rows
// without an expiry, and rows holding 0, never appear. Results are ordered by expiry.
TEST_F(MoveTest, ExpiringSoon) {
  ScopedTimeZone tz{"CST-8"};
  ScopedClock clock{june_10};
  add_row({apple_, a_, "OLD", 1, "2026-01-01"});   // expired
  add_row({apple_, b_, "EDGE", 1, "2026-07-10"});  // the thirtieth day
  add_row({apple_, c_, "LATE", 1, "2026-07-11"});  // beyond 30 days
  add_row({pear_, a_, "NONE", 1, ""});             // no expiry: never
  add_row({pear_, b_, "GONE", 0, "2026-06-01"});   // nothing held
  add_row({pear_, c_, "SOON", 1, "2026-06-15", 0, 0, wh2_});
  auto batches = [&](const Json& params) {
    auto r = action("ListExpiringSoon", params);
    EXPECT_TRUE(r.success) << r.message;
    std::vector<std::string> out;
    for (const auto& s : r.data["list"]) out.push_back(s["batch_no"].get<std::string>());
    return out;
  };
  using Batches = std::vector<std::string>;
  // A missing, zero or negative days value falls back to 30. 2026-06-10 plus 30 days gives
  // 2026-07-10, so EDGE is in and LATE, due 07-11, is out.
  for (const Json& params : {Json::object(), Json{{"days", 0}}, Json{{"days", -5}}}) {
    auto r = action("ListExpiringSoon", params);
    ASSERT_TRUE(r.success) << r.message;
    EXPECT_EQ(r.data["today"], "2026-06-10");
    EXPECT_EQ(r.data["limit"], "2026-07-10");
    EXPECT_EQ(batches(params), (Batches{"OLD", "SOON", "EDGE"})) << params;
  }
  // Seven days gives a limit of 2026-06-17, which keeps OLD and SOON. Adding the warehouse filter
  // drops SOON, which is in the second warehouse.
  EXPECT_EQ(batches(Json{{"days", 7}}), (Batches{"OLD", "SOON"}));
  EXPECT_EQ(batches(Json{{"days", 7}, {"warehouse_id", wh1_}}), Batches{"OLD"});
  EXPECT_EQ(batches(Json{{"days", 31}}), (Batches{"OLD", "SOON", "EDGE", "LATE"}));
  // A limit past the last date reaches every dated row.
  auto far = action("ListExpiringSoon", Json{{"days", 2000000000}});
  // A huge days value is capped at the last representable date rather than overflowing.
  EXPECT_EQ(far.data["limit"], "9999-12-31");
  EXPECT_EQ(far.data["list"].size(), 4u);
}

}  // namespace
}  // namespace orlu::testing
