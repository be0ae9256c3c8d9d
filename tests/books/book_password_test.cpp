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
using orlu::testing::error_text;
using orlu::testing::succeeded;

// Bcrypt fixes the layout of its output: "$2b$" names the variant, "10$" the cost, and 53
// characters of salt and hash follow, 60 in all. A second hash of the same password differs, yet
// both verify, because the salt is stored inside the hash.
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
  // A stored value that is not a bcrypt hash, or is empty, makes verification answer false rather
  // than report an error.
  EXPECT_FALSE(book_password_matches("x", "garbage"));
  EXPECT_FALSE(book_password_matches("x", ""));
  // The candidate is 5 bytes long with a NUL at byte 2, and it must not match the hash of "ab", so
  // the whole byte string counts and not just the part before the NUL.
  EXPECT_FALSE(book_password_matches(std::string("ab\0cd", 5), *hash_book_password("ab")));
  // Hashes of the older bcrypt prefixes verify too.
  for (char variant : {'a', 'y'}) {
    std::string older = *hash;
    // Byte 2 is the variant letter, so "$2b$..." becomes "$2a$..." or "$2y$..." while the salt and
    // hash stay unchanged.
    older[2] = variant;
    EXPECT_TRUE(book_password_matches("密码1234", older)) << older;
  }
}

// Every call acts on the book that open_book made current in data_dir; before any book is opened
// there is none, and setting fails with the first message.
TEST_F(BookRegistryTest, SettingAndChangingThePassword) {
  EXPECT_EQ(error_text(set_book_password(data_dir(), "", "1234")), "请先打开账套");
  PsiTenantMeta made = create("甲");
  ASSERT_TRUE(open_book(data_dir(), made.id, ""));

  struct Case {
    std::string password;
    std::string want;
  };
  // The limits count UTF-8 bytes, not characters: eleven Chinese characters take 3 bytes each, 33
  // in all, and are refused although the password is only 11 characters long.
  const std::vector<Case> limits = {
      {"123", "密码长度不能少于 4 位"},
      {"", "密码长度不能少于 4 位"},
      {std::string(33, 'a'), "密码长度不能超过 32 位"},
      {"一二三四五六七八九十一", "密码长度不能超过 32 位"},  // 33 bytes
  };
  for (const auto& c : limits) EXPECT_EQ(error_text(set_book_password(data_dir(), "", c.password)), c.want);
  EXPECT_TRUE(entry(made.id).password_hash.empty());

  // A first password needs no current one; later changes do.
  EXPECT_TRUE(succeeded(set_book_password(data_dir(), "whatever", "密码")));  // 6 bytes
  EXPECT_TRUE(book_password_matches("密码", entry(made.id).password_hash));
  // Once a hash exists, an empty current password gets its own message, distinct from a wrong one.
  EXPECT_EQ(error_text(set_book_password(data_dir(), "", "abcd")), "请输入当前密码");
  EXPECT_EQ(error_text(set_book_password(data_dir(), "wrong", "abcd")), "当前密码错误");
  // 32 bytes is the inclusive upper bound, accepted first as the new password and then as the
  // current one.
  EXPECT_TRUE(set_book_password(data_dir(), "密码", std::string(32, 'b')));
  EXPECT_TRUE(set_book_password(data_dir(), std::string(32, 'b'), "abcd"));
  EXPECT_TRUE(book_password_matches("abcd", entry(made.id).password_hash));
  // The registry file on disk holds only the hash, so the plain text of the new password must not
  // appear anywhere in it.
  std::string registry = *read_file(data_dir() / "psi" / "tenants.json");
  EXPECT_EQ(registry.find("abcd"), std::string::npos);

  // The book is still open but its entry is gone from the saved registry, so a change finds no
  // book to act on.
  auto cfg = *psiLoadConfig(data_dir());
  cfg.tenants.clear();
  save(cfg);
  EXPECT_EQ(error_text(set_book_password(data_dir(), "abcd", "efgh")), "账套不存在");
}

// The checks come in a fixed order: an open book, then a stored hash, then a matching password.
// Unlike setting, an empty password here is simply wrong.
TEST_F(BookRegistryTest, RemovingThePassword) {
  EXPECT_EQ(error_text(remove_book_password(data_dir(), "x")), "请先打开账套");
  PsiTenantMeta made = create("甲");
  ASSERT_TRUE(open_book(data_dir(), made.id, ""));
  EXPECT_EQ(error_text(remove_book_password(data_dir(), "x")), "该账套未设置密码");
  ASSERT_TRUE(set_book_password(data_dir(), "", "1234"));
  EXPECT_EQ(error_text(remove_book_password(data_dir(), "")), "密码错误");
  EXPECT_EQ(error_text(remove_book_password(data_dir(), "4321")), "密码错误");
  EXPECT_TRUE(succeeded(remove_book_password(data_dir(), "1234")));
  EXPECT_TRUE(entry(made.id).password_hash.empty());
}

TEST_F(BookRegistryTest, VerifyingAndAsking) {
  PsiTenantMeta plain = create("甲");
  PsiTenantMeta locked = create("乙");
  ASSERT_TRUE(open_book(data_dir(), locked.id, ""));
  ASSERT_TRUE(set_book_password(data_dir(), "", "1234"));

  // Id 99 names no book. A book without a password answers not_needed whatever is typed, while a
  // locked book separates an empty entry from a wrong one.
  EXPECT_EQ(error_text(verify_book_password(data_dir(), 99, "1234")), "账套不存在");
  EXPECT_EQ(verify_book_password(data_dir(), plain.id, "anything"), PasswordCheck::not_needed);
  EXPECT_EQ(error_text(verify_book_password(data_dir(), locked.id, "")), "请输入密码");
  EXPECT_EQ(error_text(verify_book_password(data_dir(), locked.id, "12345")), "密码错误");
  EXPECT_EQ(verify_book_password(data_dir(), locked.id, "1234"), PasswordCheck::passed);

  EXPECT_EQ(error_text(book_has_password(data_dir(), 99)), "账套不存在");
  EXPECT_EQ(book_has_password(data_dir(), plain.id), false);
  EXPECT_EQ(book_has_password(data_dir(), locked.id), true);
}

// The remembered password is written straight into the registry JSON, bypassing the program's own
// saving, so forgetting must strip a value already on disk; an unknown id is no error.
TEST_F(BookRegistryTest, RememberedPasswordsAreNeverKept) {
  PsiTenantMeta made = create("甲");
  Json raw = *psiLoadConfig(data_dir());
  raw["tenants"][0]["remembered_pwd"] = "plain-secret";
  orlu::testing::write_text(data_dir() / "psi" / "tenants.json", to_pretty_text(raw));

  EXPECT_TRUE(succeeded(forget_remembered_password(data_dir(), made.id)));
  EXPECT_EQ(read_file(data_dir() / "psi" / "tenants.json")->find("plain-secret"), std::string::npos);
  EXPECT_TRUE(forget_remembered_password(data_dir(), 99));
}

}  // namespace
}  // namespace orlu::books
