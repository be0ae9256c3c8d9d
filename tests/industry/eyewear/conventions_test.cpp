// What every eyewear action shares: reading its parameters, refusing a
// missing one, answering lists, failures and writes; and the module's own
// lists, handed out fresh on every call.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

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
  for (const auto& c : cases) {
    auto p = read_params<Params>(c.text);
    EXPECT_EQ(p.product_id, c.product_id) << c.text;
    EXPECT_EQ(p.sph, c.sph) << c.text;
    EXPECT_EQ(p.name, c.name) << c.text;
  }
}

TEST(EyewearAnswers, RefusalsListsAndWrites) {
  EXPECT_EQ(Json(required("product_id")), Json({{"success", false}, {"message", "product_id 必填"}}));
  EXPECT_EQ(required("supplier_id 和 cert_type").message, "supplier_id 和 cert_type 必填");
  EXPECT_EQ(Json(written({}, kSaved)), Json({{"success", true}, {"message", "已保存"}}));
  EXPECT_EQ(Json(written(fail("database is locked"), kDeleted)),
            Json({{"success", false}, {"message", "database is locked"}}));
  EXPECT_EQ(Json(answer(Json::object())), Json({{"success", true}, {"message", ""}, {"data", Json::object()}}));
}

class EyewearLists : public orlu::testing::OpenBookTest {};

TEST_F(EyewearLists, AreArraysEvenWhenEmpty) {
  exec("INSERT INTO warehouse (name, remark) VALUES (?, NULL)", {"二号仓"});
  auto none = list_of(db(), "SELECT id, name FROM warehouse WHERE name = ?", {"无此仓"});
  EXPECT_EQ(Json(none), Json({{"success", true}, {"message", ""}, {"data", Json::array()}}));
  auto some = list_of(db(), "SELECT name, remark FROM warehouse WHERE name = ?", {"二号仓"});
  EXPECT_EQ(some.data, Json::parse(R"([{"name":"二号仓","remark":null}])"));
  // A failed query answers the database's own text.
  auto broken = list_of(db(), "SELECT * FROM no_such_table");
  auto expected = db().Query("SELECT * FROM no_such_table");
  ASSERT_FALSE(expected);
  EXPECT_EQ(Json(broken),
            Json({{"success", false}, {"message", std::string(kDatabaseFailure) + expected.error().message}}));
}

TEST_F(EyewearLists, UnknownActionsReadNothing) {
  auto out = handle_action(db(), "Foo", "{broken");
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
