// Traceability: from a supplier or a product forward to the sales and
// processing orders of the same goods, and from a sale, customer, member or
// processing order back to the purchases that brought its goods in.
#include "industry/eyewear/trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"
#include "industry/eyewear/eyewear_fixture.h"

namespace orlu::industry::eyewear {
namespace {

// Products A, B and C; A and B were bought together from supplier 501, C
// from supplier 502.
constexpr std::int64_t kA = 1001;
constexpr std::int64_t kB = 1002;
constexpr std::int64_t kC = 1003;

// Fixture shared by the trace tests. It seeds three products, two suppliers and two purchase
// orders, and its helpers add sales and processing orders whose items say which goods each order
// holds.
class Trace : public EyewearTest {
 protected:
  void SetUp() override {
    EyewearTest::SetUp();
    // Each product's code is "T" followed by its id, so product 1001 gets code T1001.
    for (auto [id, name] : {std::pair{kA, "镜片A"}, {kB, "镜架B"}, {kC, "护理液C"}}) {
      exec("INSERT INTO product (id, code, name) VALUES (?, ?, ?)", {id, "T" + std::to_string(id), name});
    }
    partner(501, "明月供应");
    partner(502, "依视供应");
    // Purchase 1 from supplier 501 holds A (10 at 2.5) and B (4 at 30), and purchase 2 from 502
    // holds C (6 at 8). Every test reads its expected purchase ids and lines from these two
    // orders.
    purchase(1, 501, {{kA, 10, 2.5}, {kB, 4, 30}});
    purchase(2, 502, {{kC, 6, 8}});
  }

  void partner(std::int64_t id, const std::string& name) {
    exec("INSERT INTO partner (id, code, name) VALUES (?, ?, ?)", {id, "P" + std::to_string(id), name});
  }
  struct Line {
    std::int64_t product_id;
    double quantity;
    double price;
  };
  // The order number is "CG" plus the id, and every purchase shares one fixed order date, so the
  // date expected in trace rows is the one inserted here.
  void purchase(std::int64_t id, std::int64_t supplier, const std::vector<Line>& lines) {
    exec("INSERT INTO purchase_order (id, order_no, supplier_id, order_date) VALUES (?, ?, ?, '2026-12-01')",
         {id, "CG" + std::to_string(id), supplier});
    for (const auto& l : lines) {
      exec("INSERT INTO purchase_order_item (order_id, product_id, quantity, price) VALUES (?, ?, ?, ?)",
           {id, l.product_id, l.quantity, l.price});
    }
  }
  // The customer and member ids are stored exactly as passed, and the tests pass 0 where a sale
  // has neither. Sales items record only a product id, with no quantity or price.
  void sale(std::int64_t id, std::int64_t customer, std::int64_t member, const std::vector<std::int64_t>& products) {
    exec(
        "INSERT INTO sales_order (id, order_no, customer_id, member_id, order_date) VALUES (?, ?, ?, ?, "
        "'2026-12-02')",
        {id, "XS" + std::to_string(id), customer, member});
    for (auto p : products) exec("INSERT INTO sales_order_item (order_id, product_id) VALUES (?, ?)", {id, p});
  }
  // The member argument is written into the processing order's customer_id column. Every order
  // gets status 'done', and each item gets type 'frame'.
  void processing(std::int64_t id, std::int64_t member, const std::vector<std::int64_t>& products) {
    exec(
        "INSERT INTO processing_order (id, order_no, customer_id, order_date, status) VALUES (?, ?, ?, "
        "'2026-12-03', 'done')",
        {id, "JG" + std::to_string(id), member});
    for (auto p : products) {
      exec("INSERT INTO processing_order_item (order_id, item_type, product_id) VALUES (?, 'frame', ?)", {id, p});
    }
  }

  // Runs a trace action and records a failure unless it succeeds. It also checks that "products"
  // comes back as an empty array, then returns the data so tests look only at the other lists.
  Json trace(std::string_view action, const Json& params) {
    auto out = call(action, params);
    EXPECT_TRUE(out.success) << out.message;
    EXPECT_EQ(out.data["products"], Json::array());
    return out.data;
  }
  // Keeps each row's "id" in answer order, so comparing against an Ids value checks both which
  // orders were found and their order.
  static std::vector<std::int64_t> ids(const Json& rows) {
    std::vector<std::int64_t> found;
    for (const auto& row : rows) found.push_back(row["id"].get<std::int64_t>());
    return found;
  }
  using Ids = std::vector<std::int64_t>;
};

// Product A came in only through purchase 1, which also carried B. So B's sales and processing
// orders (1 and 3) are traced, while C's order 2 is not. Order 3 holds both A and B and still
// appears once, with higher ids first.
TEST_F(Trace, ForwardByProductFollowsEveryProductOfItsPurchases) {
  sale(1, 0, 0, {kB});
  sale(2, 0, 0, {kC});
  sale(3, 0, 0, {kA, kB});
  processing(1, 0, {kB});
  processing(2, 0, {kC});
  processing(3, 0, {kA, kB});

  const Json t = trace("TraceForward", {{"product_id", kA}});
  ASSERT_EQ(t["purchases"].size(), 1u);
  Json purchase = t["purchases"][0];
  Json items = purchase["items"];
  // The items are removed so the purchase header can be compared alone; its supplier_name comes
  // from the partner row of supplier 501.
  purchase.erase("items");
  EXPECT_EQ(unordered(purchase), unordered({{"id", 1},
                                            {"order_no", "CG1"},
                                            {"order_date", "2026-12-01"},
                                            {"supplier_id", 501},
                                            {"supplier_name", "明月供应"}}));
  // The items are sorted by product id first, since the test does not rely on the order in which
  // purchase lines arrive.
  std::sort(items.begin(), items.end(), [](const Json& a, const Json& b) { return a["product_id"] < b["product_id"]; });
  EXPECT_EQ(unordered(items),
            unordered(Json::array({{{"product_id", kA}, {"product_name", "镜片A"}, {"quantity", 10}, {"price", 2.5}},
                                   {{"product_id", kB}, {"product_name", "镜架B"}, {"quantity", 4}, {"price", 30}}})));
  // B came in with A: its orders are traced too, each order once.
  EXPECT_EQ(ids(t["sales"]), (Ids{3, 1}));
  // customer_id is 0 here because processing() stored its member argument of 0 in that column.
  EXPECT_EQ(ids(t["processing_orders"]), (Ids{3, 1}));
  EXPECT_EQ(
      unordered(t["processing_orders"][0]),
      unordered(
          {{"id", 3}, {"order_no", "JG3"}, {"order_date", "2026-12-03"}, {"customer_id", 0}, {"status", "done"}}));
}

// With both keys given, supplier 502 decides. Its purchases 3 and 2 (higher id first) lead only to
// C, so sale 2 and processing order 1 are found and A's sale 1 is not.
TEST_F(Trace, ForwardBySupplierWinsOverTheProduct) {
  sale(1, 0, 0, {kA});
  sale(2, 0, 0, {kC});
  processing(1, 0, {kC});
  purchase(3, 502, {{kC, 1, 8}});
  const Json t = trace("TraceForward", {{"supplier_id", 502}, {"product_id", kA}});
  EXPECT_EQ(ids(t["purchases"]), (Ids{3, 2}));
  EXPECT_EQ(ids(t["sales"]), (Ids{2}));
  EXPECT_EQ(ids(t["processing_orders"]), (Ids{1}));
  // A product's purchases when no supplier is given; a gone product keeps
  // its line with an empty name.
  exec("DELETE FROM product WHERE id = ?", {kB});
  // A supplier_id of 0 counts as no supplier, so product B is traced. Its purchase 1 also carried
  // A, which brings in sale 1.
  const Json by_product = trace("TraceForward", {{"supplier_id", 0}, {"product_id", kB}});
  EXPECT_EQ(ids(by_product["purchases"]), (Ids{1}));
  EXPECT_EQ(ids(by_product["sales"]), (Ids{1}));
  // seen becomes true only when B's line is present and its product_name is exactly the empty
  // string.
  bool seen = false;
  for (const auto& item : by_product["purchases"][0]["items"]) {
    if (item["product_id"] == kB) seen = item["product_name"] == "";
  }
  EXPECT_TRUE(seen);
}

// Keys that match nothing still succeed with four empty lists, while requests without a usable key
// are refused.
TEST_F(Trace, ForwardWithoutPurchasesOrWithoutAKey) {
  partner(503, "新供应");
  sale(1, 0, 0, {kA});
  // Supplier 503 exists but has no purchases, and product 9999 and supplier 99999 do not exist;
  // each one yields empty lists rather than a refusal.
  for (const Json& params : {Json{{"supplier_id", 503}}, Json{{"product_id", 9999}}, Json{{"supplier_id", 99999}}}) {
    EXPECT_EQ(trace("TraceForward", params), Json({{"purchases", Json::array()},
                                                   {"sales", Json::array()},
                                                   {"processing_orders", Json::array()},
                                                   {"products", Json::array()}}))
        << params;
  }
  // Each of these is refused with the same message: unreadable text, an array, a string id, a
  // fractional id, a zero supplier with a negative product, and only an unrelated key. None of
  // them counts as a usable supplier_id or product_id.
  for (const char* params : {"", "{}", "[]", "not json", R"({"supplier_id":"501"})", R"({"supplier_id":1.5})",
                             R"({"supplier_id":0,"product_id":-1001})", R"({"customer_id":501})"}) {
    EXPECT_EQ(Json(call_text("TraceForward", params)), refusal("请提供 supplier_id 或 product_id")) << params;
  }
}

// The sales list takes the sale id over the member's sale, while processing orders come from
// member 7 (3 and 1) and leave out member 8's order 2. Order 3 has no items, so it adds no
// purchase.
TEST_F(Trace, BackwardFromASaleAndAMember) {
  add_member(7, "张三");
  sale(1, 0, 7, {kB});  // the member's other sale: the sale id wins
  sale(2, 0, 0, {kA});
  processing(1, 7, {kC});
  processing(2, 8, {kB});
  processing(3, 7, {});
  const Json t = trace("TraceBackward", {{"sales_id", 2}, {"member_id", 7}});
  EXPECT_EQ(ids(t["sales"]), (Ids{2}));
  // Processing orders are listed with the higher id first: 3, then 1.
  EXPECT_EQ(ids(t["processing_orders"]), (Ids{3, 1}));
  // A from the sale, C from the processing order: both purchases, no lines.
  EXPECT_EQ(ids(t["purchases"]), (Ids{2, 1}));
  EXPECT_EQ(unordered(t["purchases"][0]), unordered({{"id", 2},
                                                     {"order_no", "CG2"},
                                                     {"order_date", "2026-12-01"},
                                                     {"supplier_id", 502},
                                                     {"supplier_name", "依视供应"}}));

  // The member alone: the member's sales and processing orders.
  const Json by_member = trace("TraceBackward", {{"member_id", 7}});
  // Member 7 alone: sale 1 holds B, which comes from purchase 1, and processing order 1 holds C,
  // which comes from purchase 2.
  EXPECT_EQ(ids(by_member["sales"]), (Ids{1}));
  EXPECT_EQ(ids(by_member["processing_orders"]), (Ids{3, 1}));
  EXPECT_EQ(ids(by_member["purchases"]), (Ids{2, 1}));
  // A processing order by its id, a sale that does not exist.
  const Json by_order = trace("TraceBackward", {{"processing_order_id", 2}, {"sales_id", 99}, {"member_id", 7}});
  // Sale 99 matches nothing, and the list stays empty instead of falling back to member 7's sale
  // 1.
  EXPECT_EQ(ids(by_order["sales"]), Ids{});
  // The processing order id takes precedence over member 7, so only order 2 is listed, even though
  // it belongs to member 8.
  EXPECT_EQ(ids(by_order["processing_orders"]), (Ids{2}));
  // Order 2 holds B, and B came in through purchase 1.
  EXPECT_EQ(ids(by_order["purchases"]), (Ids{1}));
}

// customer_id searches sales only. Processing order 1 carries 501 in its customer_id, and a member
// 501 exists, yet the order is not listed.
TEST_F(Trace, BackwardFromACustomerListsNoProcessingOrders) {
  add_member(501, "同号会员");
  sale(1, 501, 0, {kA});
  sale(2, 502, 0, {kC});
  processing(1, 501, {kC});
  const Json t = trace("TraceBackward", {{"customer_id", 501}});
  EXPECT_EQ(ids(t["sales"]), (Ids{1}));
  EXPECT_EQ(ids(t["processing_orders"]), Ids{});
  // Sale 1 holds A, so the purchase found is 1.
  EXPECT_EQ(ids(t["purchases"]), (Ids{1}));
}

// Unlike the forward trace, the backward trace never refuses. Sale 1 exists with customer 501 and
// member 7, yet every request here answers success with empty lists.
TEST_F(Trace, BackwardWithoutAKeyAnswersEmptyLists) {
  sale(1, 501, 7, {kA});
  const Json empty = {{"purchases", Json::array()},
                      {"sales", Json::array()},
                      {"processing_orders", Json::array()},
                      {"products", Json::array()}};
  // A string sales_id, a negative member_id and a zero customer_id are each treated as absent.
  for (const char* params : {"", "{}", "not json", R"({"sales_id":"1","member_id":-7,"customer_id":0})"}) {
    auto out = call_text("TraceBackward", params);
    EXPECT_TRUE(out.success) << params;
    EXPECT_EQ(out.data, empty) << params;
  }
}

// customer_name is the partner's name with kind "customer" when that name is non-empty. Otherwise
// it is the member's name with kind "member", and when neither has a name both fields are empty.
TEST_F(Trace, SalesRowsNameThePartnerBeforeTheMember) {
  partner(601, "");
  add_member(7, "张三");
  add_member(8, "");
  struct Case {
    std::int64_t customer_id;
    std::int64_t member_id;
    const char* name;
    const char* kind;
  };
  // Partner 601 exists with an empty name, so a member's name wins. Ids 9999 match no partner and
  // no member.
  const Case cases[] = {
      {501, 7, "明月供应", "customer"},  // a named partner with a member
      {601, 7, "张三", "member"},        // a partner without a name
      {0, 7, "张三", "member"},
      {601, 8, "", ""},  // neither has a name
      {9999, 9999, "", ""},
      {0, 0, "", ""},
  };
  // Each case gets a fresh sale id, so a lookup by sales_id returns only that case's sale.
  std::int64_t id = 0;
  for (const auto& c : cases) {
    sale(++id, c.customer_id, c.member_id, {kA});
    const Json t = trace("TraceBackward", {{"sales_id", id}});
    ASSERT_EQ(t["sales"].size(), 1u) << id;
    EXPECT_EQ(unordered(t["sales"][0]), unordered({{"id", id},
                                                   {"order_no", "XS" + std::to_string(id)},
                                                   {"order_date", "2026-12-02"},
                                                   {"customer_id", c.customer_id},
                                                   {"member_id", c.member_id},
                                                   {"customer_name", c.name},
                                                   {"customer_kind", c.kind}}))
        << id;
  }
}

// Dropping processing_order_item makes every query that reads it fail. The answers still succeed,
// with only the lists that depend on that table left empty.
TEST_F(Trace, AFailingQueryLeavesOnlyItsListEmpty) {
  sale(1, 0, 0, {kA});
  processing(1, 0, {kA});
  exec("DROP TABLE processing_order_item");
  const Json forward = trace("TraceForward", {{"product_id", kA}});
  EXPECT_EQ(ids(forward["purchases"]), (Ids{1}));
  EXPECT_EQ(ids(forward["sales"]), (Ids{1}));
  // Without item rows, no processing order can be matched to the traced products.
  EXPECT_EQ(forward["processing_orders"], Json::array());
  const Json backward = trace("TraceBackward", {{"sales_id", 1}, {"processing_order_id", 1}});
  EXPECT_EQ(ids(backward["sales"]), (Ids{1}));
  // Looked up by id, processing order 1 is still listed, and purchase 1 still comes from sale 1's
  // product A.
  EXPECT_EQ(ids(backward["processing_orders"]), (Ids{1}));
  EXPECT_EQ(ids(backward["purchases"]), (Ids{1}));
}

}  // namespace
}  // namespace orlu::industry::eyewear
