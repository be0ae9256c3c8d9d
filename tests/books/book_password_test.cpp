// Book passwords: hashing, the limits and messages of setting, removing and
// verifying, and remembered passwords that are never kept.
#include "books/book_password.h"

#include <gtest/gtest.h>

#include "base/files.h"
#include "books/book_lifecycle.h"
#include "support/book_registry_fixture.h"
#include "support/password_costs.h"

namespace orlu::books {
namespace {

using orlu::testing::BookRegistryTest;

TEST(BookPasswordHash, Bcrypt) {
  testing::ProgramPasswordCosts costs;
  auto hash = hash_book_password("密码1234");
  ASSERT_TRUE(hash);
  EXPECT_TRUE(hash->starts_with("$2b$10$")) << *hash;
  EXPECT_EQ(hash->size(), 60u);
  EXPECT_NE(*hash_book_password("密码1234"), *hash);  // salted
  EXPECT_TRUE(book_password_matches("密码1234", *hash));
  EXPECT_FALSE(book_password_matches("密码123", *hash));
  EXPECT_FALSE(book_password_matches("", *hash));
  EXPECT_FALSE(book_password_matches("x", "garbage"));
  EXPECT_FALSE(book_password_matches("x", ""));
  EXPECT_FALSE(book_password_matches(std::string("ab\0cd", 5), *hash_book_password("ab")));
  // Hashes of the older bcrypt prefixes verify too.
  for (char variant : {'a', 'y'}) {
    std::string older = *hash;
    older[2] = variant;
    EXPECT_TRUE(book_password_matches("密码1234", older)) << older;
  }
}

TEST_F(BookRegistryTest, SettingAndChangingThePassword) {
  EXPECT_EQ(PsiSetTenantPassword(data_dir(), "", "1234").message, "请先打开账套");
  PsiTenantMeta made = create("甲");
  ASSERT_TRUE(PsiOpenTenant(data_dir(), made.id, "").success);

  struct Case {
    std::string password;
    std::string want;
  };
  const std::vector<Case> limits = {
      {"123", "密码长度不能少于 4 位"},
      {"", "密码长度不能少于 4 位"},
      {std::string(33, 'a'), "密码长度不能超过 32 位"},
      {"一二三四五六七八九十一", "密码长度不能超过 32 位"},  // 33 bytes
  };
  for (const auto& c : limits) EXPECT_EQ(PsiSetTenantPassword(data_dir(), "", c.password).message, c.want);
  EXPECT_TRUE(entry(made.id).password_hash.empty());

  // A first password needs no current one; later changes do.
  PsiResult first = PsiSetTenantPassword(data_dir(), "whatever", "密码");  // 6 bytes
  EXPECT_TRUE(first.success);
  EXPECT_EQ(first.message, "账套密码已设置");
  EXPECT_TRUE(book_password_matches("密码", entry(made.id).password_hash));
  EXPECT_EQ(PsiSetTenantPassword(data_dir(), "", "abcd").message, "请输入当前密码");
  EXPECT_EQ(PsiSetTenantPassword(data_dir(), "wrong", "abcd").message, "当前密码错误");
  EXPECT_TRUE(PsiSetTenantPassword(data_dir(), "密码", std::string(32, 'b')).success);
  EXPECT_TRUE(PsiSetTenantPassword(data_dir(), std::string(32, 'b'), "abcd").success);
  EXPECT_TRUE(book_password_matches("abcd", entry(made.id).password_hash));
  std::string registry = *read_file(data_dir() / "psi" / "tenants.json");
  EXPECT_EQ(registry.find("abcd"), std::string::npos);

  auto cfg = *psiLoadConfig(data_dir());
  cfg.tenants.clear();
  save(cfg);
  EXPECT_EQ(PsiSetTenantPassword(data_dir(), "abcd", "efgh").message, "账套不存在");
}

TEST_F(BookRegistryTest, RemovingThePassword) {
  EXPECT_EQ(PsiRemoveTenantPassword(data_dir(), "x").message, "请先打开账套");
  PsiTenantMeta made = create("甲");
  ASSERT_TRUE(PsiOpenTenant(data_dir(), made.id, "").success);
  EXPECT_EQ(PsiRemoveTenantPassword(data_dir(), "x").message, "该账套未设置密码");
  ASSERT_TRUE(PsiSetTenantPassword(data_dir(), "", "1234").success);
  EXPECT_EQ(PsiRemoveTenantPassword(data_dir(), "").message, "密码错误");
  EXPECT_EQ(PsiRemoveTenantPassword(data_dir(), "4321").message, "密码错误");
  PsiResult removed = PsiRemoveTenantPassword(data_dir(), "1234");
  EXPECT_TRUE(removed.success);
  EXPECT_EQ(removed.message, "账套密码已移除");
  EXPECT_TRUE(entry(made.id).password_hash.empty());
}

TEST_F(BookRegistryTest, VerifyingAndAsking) {
  PsiTenantMeta plain = create("甲");
  PsiTenantMeta locked = create("乙");
  ASSERT_TRUE(PsiOpenTenant(data_dir(), locked.id, "").success);
  ASSERT_TRUE(PsiSetTenantPassword(data_dir(), "", "1234").success);

  EXPECT_EQ(PsiVerifyTenantPassword(data_dir(), 99, "1234").message, "账套不存在");
  PsiResult none = PsiVerifyTenantPassword(data_dir(), plain.id, "anything");
  EXPECT_TRUE(none.success);
  EXPECT_EQ(none.message, "无需密码");
  EXPECT_EQ(PsiVerifyTenantPassword(data_dir(), locked.id, "").message, "请输入密码");
  EXPECT_EQ(PsiVerifyTenantPassword(data_dir(), locked.id, "12345").message, "密码错误");
  PsiResult ok = PsiVerifyTenantPassword(data_dir(), locked.id, "1234");
  EXPECT_TRUE(ok.success);
  EXPECT_EQ(ok.message, "验证通过");

  EXPECT_EQ(PsiCheckTenantHasPassword(data_dir(), 99).message, "账套不存在");
  EXPECT_EQ(Json(PsiCheckTenantHasPassword(data_dir(), plain.id)),
            Json::parse(R"({"success":true,"message":"","data":false})"));
  EXPECT_EQ(Json(PsiCheckTenantHasPassword(data_dir(), locked.id)),
            Json::parse(R"({"success":true,"message":"","data":true})"));
}

TEST_F(BookRegistryTest, RememberedPasswordsAreNeverKept) {
  PsiTenantMeta made = create("甲");
  Json raw = *psiLoadConfig(data_dir());
  raw["tenants"][0]["remembered_pwd"] = "plain-secret";
  orlu::testing::write_text(data_dir() / "psi" / "tenants.json", to_pretty_text(raw));

  PsiResult saved = PsiSaveRememberedPassword(data_dir(), made.id);
  EXPECT_TRUE(saved.success);
  EXPECT_EQ(read_file(data_dir() / "psi" / "tenants.json")->find("plain-secret"), std::string::npos);
  EXPECT_TRUE(PsiSaveRememberedPassword(data_dir(), 99).success);
  EXPECT_EQ(Json(PsiGetRememberedPassword()), Json::parse(R"({"success":true,"message":"","data":""})"));
}

}  // namespace
}  // namespace orlu::books
