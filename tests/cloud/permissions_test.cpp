/*
 * Tests how a saved login record becomes the current operator (member id, display name, data
 * scope), the SQL filter that scope yields, and whether a permission code is granted. The
 * table-driven tests call the pure functions operator_of, scope_filter_of and session_grants on
 * records built by record(). The fixture test then checks that psiCurrentOperator, psiScopeFilter
 * and psiHasPerm reread the record stored by the fake cloud's sign-in helpers on each call, so a
 * later sign-in changes their answers.
 */
#include "cloud/permissions.h"

#include <gtest/gtest.h>

#include "support/cloud_fixture.h"

namespace orlu::cloud {
namespace {

// Fills every savedSession field the permission code reads; the default nick is the name the owner
// cases expect the operator to carry.
savedSession record(std::string token, std::int64_t member_id, std::string member_name, bool owner,
                    std::vector<std::string> perms, std::string scope, std::string nick = "老板") {
  savedSession s;
  s.token = std::move(token);
  s.member_id = member_id;
  s.member_name = std::move(member_name);
  s.is_owner = owner;
  s.perms = std::move(perms);
  s.data_scope = std::move(scope);
  s.last_nick = std::move(nick);
  return s;
}

TEST(Operator, FromTheLoginRecord) {
  struct Case {
    const char* what;
    savedSession s;
    std::int64_t id;
    const char* name;
    const char* scope;
  };
  // An empty token gives member 0 with an empty name and scope "all". The owner flag, or member id
  // 0, gives member 0 named by the nick with scope "all", whatever scope is stored. Only a member
  // keeps its id and scope: an empty scope reads as "all", an unknown one such as "dept" is kept,
  // and an empty member name falls back to the nick.
  const Case cases[] = {
      {"nobody", record("", 7, "x", false, {"a"}, "self"), 0, "", "all"},
      {"owner", record("t", 0, "", true, {"*"}, "all"), 0, "老板", "all"},
      {"owner holding self", record("t", 0, "", true, {"*"}, "self"), 0, "老板", "all"},
      {"record without member data", record("t", 0, "", false, {}, "self"), 0, "老板", "all"},
      {"member, self", record("t", 7, "店员", false, {"sales.create"}, "self"), 7, "店员", "self"},
      {"member, empty scope", record("t", 7, "店员", false, {"sales.create"}, ""), 7, "店员", "all"},
      {"member, unknown scope", record("t", 7, "", false, {"x"}, "dept"), 7, "老板", "dept"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Operator op = operator_of(c.s);
    EXPECT_EQ(op.member_id, c.id);
    EXPECT_EQ(op.name, c.name);
    EXPECT_EQ(op.data_scope, c.scope);
    // Only scope "self" yields a clause, with the alias prefixed to the column and the member id
    // as its one argument; "all" and "dept" both yield nothing.
    ScopeFilter f = scope_filter_of(op, "o");
    if (std::string(c.scope) == "self") {
      EXPECT_EQ(f.sql, " AND o.operator_id = ?");
      EXPECT_EQ(f.args, std::vector<std::int64_t>{c.id});
    } else {
      EXPECT_EQ(f.sql, "");
      EXPECT_TRUE(f.args.empty());
    }
  }
}

TEST(Permission, GrantedAsTheRecordSays) {
  struct Case {
    const char* what;
    savedSession s;
    const char* code;
    bool granted;
  };
  // An empty token, or member id 0 with no codes, grants every code, as do the owner flag and "*".
  // Otherwise, including member id 0 that holds codes, only an exact, case-sensitive match of a
  // whole code grants.
  const Case cases[] = {
      {"nobody signed in", record("", 5, "", false, {}, ""), "batch.view", true},
      {"record without member data", record("t", 0, "", false, {}, ""), "batch.view", true},
      {"owner", record("t", 3, "", true, {}, ""), "batch.view", true},
      {"star", record("t", 3, "", false, {"*"}, ""), "commission.settle", true},
      {"the code", record("t", 3, "", false, {"batch.view"}, ""), "batch.view", true},
      {"another code", record("t", 3, "", false, {"batch.view"}, ""), "batch.manage", false},
      {"case matters", record("t", 3, "", false, {"Batch.View"}, ""), "batch.view", false},
      {"a prefix is not the code", record("t", 3, "", false, {"vip.view"}, ""), "vip.view.full", false},
      {"member id 0 with codes", record("t", 0, "", false, {"sales.create"}, ""), "batch.view", false},
  };
  for (const auto& c : cases) EXPECT_EQ(session_grants(c.s, c.code), c.granted) << c.what;
}

TEST(Permission, TwentyEightDottedCodes) {
  // The full list has 28 entries, and each must contain a dot.
  EXPECT_EQ(permission_codes().size(), 28u);
  for (const auto& code : permission_codes()) EXPECT_NE(code.find('.'), std::string::npos) << code;
}

class CurrentOperatorTest : public testing::FakeCloudTest {};

TEST_F(CurrentOperatorTest, ReadsTheSavedRecordAfresh) {
  // Before any sign-in the operator is nobody: no filter, and every code is granted.
  Operator nobody = psiCurrentOperator();
  EXPECT_EQ(nobody.member_id, 0);
  EXPECT_EQ(nobody.name, "");
  EXPECT_EQ(nobody.data_scope, "all");
  EXPECT_EQ(psiScopeFilter("o").sql, "");
  EXPECT_TRUE(psiHasPerm("batch.manage"));

  auto member = sign_in_member({"batch.view"}, "self", "店员甲");
  Operator op = psiCurrentOperator();
  EXPECT_EQ(op.member_id, member);
  EXPECT_EQ(op.name, "店员甲");
  EXPECT_EQ(op.data_scope, "self");
  ScopeFilter f = psiScopeFilter("o");
  EXPECT_EQ(f.sql, " AND o.operator_id = ?");
  EXPECT_EQ(f.args, std::vector<std::int64_t>{member});
  EXPECT_TRUE(psiHasPerm("batch.view"));
  EXPECT_FALSE(psiHasPerm("batch.manage"));

  // A later owner sign-in replaces the member record, so the filter goes away and every code is
  // granted again.
  sign_in_owner("13700000000", "");
  EXPECT_EQ(psiCurrentOperator().name, "13700000000");  // the owner's phone when there is no nick name
  EXPECT_EQ(psiScopeFilter("o").sql, "");
  EXPECT_TRUE(psiHasPerm("batch.manage"));
}

}  // namespace
}  // namespace orlu::cloud
