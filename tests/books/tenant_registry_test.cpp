// The registry file, the cleaning of names into file names and the open
// book's entry.
#include "books/tenant_registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/files.h"
#include "books/book_lifecycle.h"
#include "books/current_book.h"
#include "support/book_registry_fixture.h"

namespace orlu::books {
namespace {

namespace fs = std::filesystem;
using orlu::testing::BookRegistryTest;
using orlu::testing::write_text;

// The cases show the cleaning rules: spaces at both ends go, multi-byte ones included; characters
// a file name may not hold and control bytes, NUL among them, are dropped wherever they stand;
// dots stay; and the result is cut to at most 50 bytes without splitting a character. Twenty
// three-byte Han characters make 60 bytes, so sixteen of them (48 bytes) are kept; 49 'a' plus a
// three-byte character would make 52, so that character goes whole.
TEST(SanitizeFileName, Cases) {
  const std::string twenty_han = "一二三四五六七八九十一二三四五六七八九十";
  struct Case {
    std::string in;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"华东贸易有限公司", "华东贸易有限公司"},
      {"  A<B>C:D\"E/F\\G|H?I*J  ", "ABCDEFGHIJ"},
      {std::string("a\x01\tb\x1f\nc", 7), "abc"},
      {std::string("x\0y", 3), "xy"},
      {"<>:\"/\\|?*", ""},
      {"\xe3\x80\x80 全角空格 \xc2\xa0", "全角空格"},
      {twenty_han, twenty_han.substr(0, 48)},
      {std::string(50, 'a').append("b"), std::string(50, 'a')},
      {std::string(49, 'a').append("账"), std::string(49, 'a')},
      {"a..b", "a..b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sanitizeFileName(c.in), c.want) << c.in;
  }
  // A book's file name is its code, an underscore, the cleaned name and ".db"; a name that cleans
  // to nothing takes a fixed default name instead.
  EXPECT_EQ(book_file_name("001", "<>"), "001_账套.db");
  EXPECT_EQ(book_file_name("1000", " 华东 "), "1000_华东.db");
}

// Optional fields with empty, zero or false values leave no key, so a plain entry writes just
// seven keys in a fixed order, while remembered_pwd is never written even when it is set.
TEST(TenantMeta, EmptyKeysAreLeftOut) {
  PsiTenantMeta plain{.id = 1,
                      .code = "001",
                      .name = "甲",
                      .db_file = "001_甲.db",
                      .industry_type = "general",
                      .created_at = "2026-01-02T03:04:05",
                      .last_opened = "2026-01-02T03:04:05"};
  EXPECT_EQ(Json(plain).dump(), R"({"id":1,"code":"001","name":"甲","db_file":"001_甲.db","industry_type":"general",)"
                                R"("created_at":"2026-01-02T03:04:05","last_opened":"2026-01-02T03:04:05"})");
  PsiTenantMeta full = plain;
  full.password_hash = "$2b$10$x";
  full.owner_account_id = 7;
  full.owner_nickname = "张三";
  full.claimed_at = "2026-01-03 10:00:00";
  full.encrypted = true;
  full.enc_salt = "ab";
  full.is_trial = true;
  full.remembered_pwd = "never written";
  Json j = full;
  for (const char* key :
       {"password_hash", "owner_account_id", "owner_nickname", "claimed_at", "encrypted", "enc_salt", "is_trial"}) {
    EXPECT_TRUE(j.contains(key)) << key;
  }
  EXPECT_FALSE(j.contains("remembered_pwd"));
  EXPECT_FALSE(j.contains("missing"));
  EXPECT_EQ(j.get<PsiTenantMeta>().owner_nickname, "张三");
}

// A missing registry file is not an error: loading gives an empty list and last_tenant_id 0.
TEST_F(BookRegistryTest, RegistryReadAndWrite) {
  auto empty = psiLoadConfig(data_dir());
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->tenants.empty());
  EXPECT_EQ(empty->last_tenant_id, 0);

  PsiTenantsConfig cfg;
  cfg.last_tenant_id = 4;
  cfg.tenants.push_back(
      {.id = 4, .code = "004", .name = "乙", .db_file = "004_乙.db", .remembered_pwd = "secret", .missing = true});
  // Saving writes psi/tenants.json with two-space indents and the tenants list first; neither the
  // remembered password nor the missing flag is stored, though both are set here.
  ASSERT_TRUE(psiSaveConfig(data_dir(), cfg));
  std::string text = *read_file(data_dir() / "psi" / "tenants.json");
  EXPECT_TRUE(text.starts_with("{\n  \"tenants\": [\n    {\n      \"id\": 4,")) << text;
  EXPECT_EQ(text.find("secret"), std::string::npos);
  EXPECT_EQ(text.find("missing"), std::string::npos);
  auto back = psiLoadConfig(data_dir());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->last_tenant_id, 4);
  ASSERT_EQ(back->tenants.size(), 1u);
  EXPECT_EQ(back->tenants[0].name, "乙");

  // Truncated JSON and a string where the id should be a number fail alike, under the parse-error
  // prefix.
  write_text(data_dir() / "psi" / "tenants.json", "{\"tenants\": [");
  auto broken = psiLoadConfig(data_dir());
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().message.starts_with("解析 psi/tenants.json 失败: ")) << broken.error().message;
  write_text(data_dir() / "psi" / "tenants.json", R"({"tenants": [{"id": "one"}]})");
  broken = psiLoadConfig(data_dir());
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().message.starts_with("解析 psi/tenants.json 失败: ")) << broken.error().message;

  // A folder in the file's place makes reading itself fail, which gets a different prefix than a
  // parse failure.
  fs::remove(data_dir() / "psi" / "tenants.json");
  fs::create_directories(data_dir() / "psi" / "tenants.json");
  auto unreadable = psiLoadConfig(data_dir());
  ASSERT_FALSE(unreadable);
  EXPECT_TRUE(unreadable.error().message.starts_with("读取 psi/tenants.json 失败: ")) << unreadable.error().message;
}

TEST_F(BookRegistryTest, UpdateWritesOnlyAChange) {
  const fs::path file = data_dir() / "psi" / "tenants.json";
  // A file replaced by a rewrite gets a new inode, so an inode unchanged across an update shows
  // the file was left alone.
  auto inode = [&] {
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0);
    return st.st_ino;
  };
  auto unchanged = [](PsiTenantsConfig&) -> Status { return {}; };
  // No registry yet: even an update that changes nothing leaves one behind.
  ASSERT_TRUE(psiUpdateConfig(data_dir(), unchanged));
  ASSERT_TRUE(fs::exists(file));

  PsiTenantsConfig cfg;
  cfg.last_tenant_id = 1;
  cfg.tenants.push_back({.id = 1, .code = "001", .name = "甲", .db_file = "001_甲.db"});
  ASSERT_TRUE(psiSaveConfig(data_dir(), cfg));
  const auto saved = inode();
  // Setting the name to the value it already has is no change, so nothing is written.
  ASSERT_TRUE(psiUpdateEntry(data_dir(), 1, [](PsiTenantMeta& entry) -> Status {
    entry.name = "甲";
    return {};
  }));
  EXPECT_EQ(inode(), saved);  // not rewritten

  // Text that saving would change is written: here a remembered password goes.
  const std::string compact = R"({"last_tenant_id":1,"tenants":[{"id":1,"name":"甲","remembered_pwd":"secret"}]})";
  write_text(file, compact);
  ASSERT_TRUE(psiUpdateConfig(data_dir(), [](PsiTenantsConfig& now) -> Status {
    for (auto& t : now.tenants) t.remembered_pwd.clear();
    return {};
  }));
  EXPECT_EQ(read_file(file)->find("secret"), std::string::npos);

  // A real rename is written and reads back from the file.
  auto renamed = psiUpdateEntry(data_dir(), 1, [](PsiTenantMeta& entry) -> Status {
    entry.name = "乙";
    return {};
  });
  ASSERT_TRUE(renamed);
  auto back = psiLoadConfig(data_dir());
  ASSERT_TRUE(back);
  ASSERT_EQ(back->tenants.size(), 1u);
  EXPECT_EQ(back->tenants[0].name, "乙");
}

// Before any book is opened there is no current entry; after open_book the entry returned is the
// registry entry of the book just opened.
TEST_F(BookRegistryTest, CurrentTenantMeta) {
  auto none = psiCurrentTenantMeta(data_dir());
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message, "当前账套信息不存在");
  PsiTenantMeta made = create("华东贸易");
  ASSERT_TRUE(open_book(data_dir(), made.id, ""));
  auto meta = psiCurrentTenantMeta(data_dir());
  ASSERT_TRUE(meta);
  EXPECT_EQ(meta->id, made.id);
  EXPECT_EQ(meta->name, "华东贸易");
}

}  // namespace
}  // namespace orlu::books
