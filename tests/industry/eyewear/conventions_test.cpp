// What every eyewear action shares: reading its parameters, refusing a
// missing one, answering lists, failures and writes; and the module's own
// lists, handed out fresh on every call.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/module_action_answer.h"
#include "industry/eyewear/actions.h"
#include "industry/eyewear/common.h"
#include "industry/eyewear/eyewear.h"
#include "support/book_fixture.h"

namespace orlu::industry::eyewear {
namespace {

struct Params {
  std::int64_t product_id = 0;
  double sph = 0;
  std::string name;
};
ORLU_ACTION_PARAMS(Params, product_id, sph, name)

TEST(EyewearParams, WhatCannotBeReadStaysZero) {
  struct Case {
    const char* text;
    std::int64_t product_id;
    double sph;
    const char* name;
  };
  const Case cases[] = {
      {"", 0, 0, ""},
      {"{}", 0, 0, ""},
      {"not json", 0, 0, ""},
      {R"({"product_id":12,"name":"a")", 0, 0, ""},
      {"[1,2]", 0, 0, ""},
      {"null", 0, 0, ""},
      {R"({"product_id":12,"sph":-1.25,"name":"a","other":[1]})", 12, -1.25, "a"},
      {R"({"product_id":null,"sph":null,"name":null})", 0, 0, ""},
      // Another type than the field's; the other keys are still read.
      {R"({"product_id":"12","sph":"-1","name":3})", 0, 0, ""},
      {R"({"product_id":true,"sph":-2,"name":"b"})", 0, -2, "b"},
      // An integer takes no fraction and no exponent, a power both.
      {R"({"product_id":12.5,"sph":1e2})", 0, 100, ""},
      {R"({"product_id":1e2,"name":"c"})", 0, 0, "c"},
      {R"({"product_id":12.0})", 0, 0, ""},
      {R"({"product_id":-3})", -3, 0, ""},
      {R"({"product_id":9223372036854775808})", 0, 0, ""},
  };
  // The module's rule never refuses: what cannot be read keeps its value.
  for (const auto& c : cases) {
    auto p = read_by_rule<Params>(kEyewearRule, c.text);
    ASSERT_TRUE(p) << c.text;
    EXPECT_EQ(p->product_id, c.product_id) << c.text;
    EXPECT_EQ(p->sph, c.sph) << c.text;
    EXPECT_EQ(p->name, c.name) << c.text;
  }
}

TEST(EyewearAnswers, RefusalsOfMissingValues) {
  EXPECT_EQ(missing("product_id").error().message, "product_id 必填");
  EXPECT_EQ(missing("product_id").error().kind, ErrorKind::invalid_input);
  EXPECT_EQ(missing("supplier_id 和 cert_type").error().message, "supplier_id 和 cert_type 必填");
}

class EyewearLists : public orlu::testing::OpenBookTest {};

TEST_F(EyewearLists, AreArraysEvenWhenEmpty) {
  exec("INSERT INTO warehouse (name, remark) VALUES (?, NULL)", {"二号仓"});
  auto none = rows_of(db(), "SELECT id, name FROM warehouse WHERE name = ?", {"无此仓"});
  ASSERT_TRUE(none);
  EXPECT_EQ(Json(*none).dump(), "[]");
  auto some = rows_of(db(), "SELECT name, remark FROM warehouse WHERE name = ?", {"二号仓"});
  ASSERT_TRUE(some);
  EXPECT_EQ(Json(*some).dump(), R"([{"name":"二号仓","remark":null}])");
  // A failed query fails with the database's own text.
  auto broken = rows_of(db(), "SELECT * FROM no_such_table");
  auto expected = db().Query("SELECT * FROM no_such_table");
  ASSERT_FALSE(expected);
  ASSERT_FALSE(broken);
  EXPECT_EQ(user_text(broken.error()), std::string(kDatabaseFailure) + expected.error().message);
}

// Every entry reads by the module's rule: an id written with a fraction or an
// exponent is not read, so the action refuses it as missing.
TEST_F(EyewearLists, EntriesReadIntegersOnlyAsWrittenWhole) {
  struct Case {
    const char* action;
    const char* params;
    const char* refusal;
  };
  const Case cases[] = {
      {"ListProductSkus", R"({"product_id":3.0})", "product_id 必填"},
      {"GetLensMatrix", R"({"product_id":3e0})", "product_id 必填"},
      {"SavePrescription", R"({"customer_id":1.0})", "customer_id 必填"},
      {"SaveMemberVisit", R"({"member_id":2.0})", "member_id 必填"},
      {"DeliverProcessingOrder", R"({"id":4.0})", "id 必填"},
      {"SaveReceivingCheck", R"({"purchase_order_id":2e0})", "purchase_order_id 必填"},
      {"SaveOutsourceTracking", R"({"processing_order_id":5.0})", "processing_order_id 必填"},
  };
  for (const auto& c : cases) {
    auto out = module_action_answer(handle_action(db(), c.action, c.params));
    EXPECT_EQ(Json(out), Json({{"success", false}, {"message", c.refusal}})) << c.action << " " << c.params;
  }
}

TEST_F(EyewearLists, UnknownActionsReadNothing) {
  auto out = module_action_answer(handle_action(db(), "Foo", "{broken"));
  EXPECT_EQ(Json(out), Json({{"success", false}, {"message", "未知方法: Foo"}}));
}

TEST(EyewearMetadata, ListsAreFreshOnEveryCall) {
  EyewearPlugin module;
  auto attrs = module.ProductAttrs();
  auto menus = module.MenuItems();
  ASSERT_EQ(attrs.size(), 31u);
  ASSERT_EQ(menus.size(), 19u);
  attrs[0].options.clear();
  menus[0].key = "changed";
  menus.pop_back();
  EXPECT_EQ(module.ProductAttrs()[0].options, R"(["lens","frame","contact_lens","accessory"])");
  EXPECT_EQ(module.MenuItems().front().key, "dispense");
  EXPECT_EQ(module.MenuItems().size(), 19u);
  // Only select attributes carry choices, each a JSON array without spaces.
  for (const auto& attr : module.ProductAttrs()) {
    EXPECT_FALSE(attr.required) << attr.key;
    if (attr.type == "select") {
      auto options = Json::parse(attr.options);
      EXPECT_TRUE(options.is_array() && !options.empty()) << attr.key;
      EXPECT_EQ(options.dump(), attr.options) << attr.key;
    } else {
      EXPECT_EQ(attr.options, "") << attr.key;
    }
  }
  EXPECT_EQ(module.ProductMode(), "matrix");
}

}  // namespace
}  // namespace orlu::industry::eyewear
