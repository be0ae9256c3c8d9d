// The modules' pay-method rules.
#include "industry/paymethod.h"

#include <gtest/gtest.h>

#include "support/master_data_fixture.h"

namespace orlu::industry {
namespace {

// Each test starts from an empty pay_method table, so every row a check sees comes from add or
// from the test's own statements.
class ModulePayMethods : public orlu::testing::MasterDataTest {
 protected:
  void SetUp() override {
    MasterDataTest::SetUp();
    exec("DELETE FROM pay_method");
  }
  // The code doubles as the name; status is a db::Value so that 0, 1 and NULL can all be stored.
  void add(const std::string& code, std::int64_t sort, db::Value status) {
    exec("INSERT INTO pay_method (code, name, sort_order, status) VALUES (?, ?, ?, ?)", {code, code, sort, status});
  }
};

TEST_F(ModulePayMethods, DefaultIsTheFirstActiveOne) {
  EXPECT_EQ(DefaultPayMethod(db(), "bank"), "bank") << "no pay methods";
  add("off", 0, 0);
  add("bank", 2, 1);
  add("cash", 1, 1);
  // "off" is skipped as inactive, and "cash" wins over "bank" because its sort order of 1 is lower
  // than 2.
  EXPECT_EQ(DefaultPayMethod(db(), "bank"), "cash");
  add("tie", 1, nullptr);  // same sort order, larger id; NULL status counts as active
  EXPECT_EQ(DefaultPayMethod(db(), "x"), "cash");
  exec("UPDATE pay_method SET status=0 WHERE code='cash'");
  // With "cash" inactive, "tie" is the only active row left.
  EXPECT_EQ(DefaultPayMethod(db(), "x"), "tie");
  exec("UPDATE pay_method SET code='' WHERE code='tie'");
  EXPECT_EQ(DefaultPayMethod(db(), "x"), "x") << "an empty code gives the fallback";
  exec("UPDATE pay_method SET status=0");
  EXPECT_EQ(DefaultPayMethod(db(), "cash"), "cash");
}

// While no row is active, every code passes; once one is active, only an exact, case-sensitive
// active code does.
TEST_F(ModulePayMethods, ValidCodes) {
  add("cash", 1, 0);
  add("bank", 2, 0);
  for (const char* code : {"balance", "", "anything"}) EXPECT_TRUE(ValidPayMethod(db(), code)) << "none active";
  exec("UPDATE pay_method SET status=1 WHERE code='cash'");
  EXPECT_TRUE(ValidPayMethod(db(), "cash"));
  EXPECT_FALSE(ValidPayMethod(db(), "bank"));
  EXPECT_FALSE(ValidPayMethod(db(), "Cash"));
  EXPECT_FALSE(ValidPayMethod(db(), "balance")) << "no wallet codes here";
  add("wx", 3, nullptr);
  EXPECT_TRUE(ValidPayMethod(db(), "wx"));
  exec("DROP TABLE pay_method");
  // When the table is gone, both functions fall back: validation accepts and the default is the
  // fallback argument.
  EXPECT_TRUE(ValidPayMethod(db(), "bank")) << "an unreadable count accepts";
  EXPECT_EQ(DefaultPayMethod(db(), "bank"), "bank");
}

}  // namespace
}  // namespace orlu::industry
