// The kinds of failure callers decide on: a sealed file that the key does not
// open (and no other failure of unsealing), and a registry entry that is gone.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/files.h"
#include "books/sealed_file.h"
#include "books/tenant_registry.h"
#include "test_support.h"

namespace orlu::books {
namespace {

namespace fs = std::filesystem;
using orlu::testing::TempDir;
using orlu::testing::write_text;

// Every key comes from the same fixed salt of kSaltSize bytes, so two calls with the same password
// give the same key, and "right" and "wrong" differ only in the password.
Bytes key_for(std::string_view password) { return derive_book_key(password, Bytes(kSaltSize, 0x21)); }

// Each case must fail. is_wrong_key_failure must be true only for the first four, which are files
// that exist but do not unseal: another key, one flipped bit, and two files too short to hold a
// sealed layout. A missing source or a missing target folder are other failures that callers must
// not take for a bad password.
TEST(SealedFileFailures, OnlyAFileTheKeyDoesNotOpenIsAWrongKey) {
  TempDir dir;
  const fs::path plain = dir.path() / "plain.db";
  write_text(plain, std::string(3000, 'b'));
  const fs::path sealed = dir.path() / "sealed.db";
  ASSERT_TRUE(encryptDBFile(plain, sealed, key_for("right")));
  const fs::path changed = dir.path() / "changed.db";
  fs::copy_file(sealed, changed);
  {
    auto bytes = read_file(changed);
    ASSERT_TRUE(bytes);
    (*bytes)[100] = static_cast<char>((*bytes)[100] ^ 0x01);
    write_text(changed, *bytes);
  }
  const fs::path too_short = dir.path() / "short.db";
  write_text(too_short, "12345");
  const fs::path no_tag = dir.path() / "no_tag.db";
  write_text(no_tag, std::string(20, 'n'));

  struct Case {
    const char* what;
    fs::path source;
    fs::path target;
    std::string password;
    bool wrong_key;
  };
  const std::vector<Case> cases = {
      {"another key", sealed, dir.path() / "out1.db", "wrong", true},
      {"a changed byte", changed, dir.path() / "out2.db", "right", true},
      {"shorter than a nonce", too_short, dir.path() / "out3.db", "right", true},
      {"shorter than nonce and tag", no_tag, dir.path() / "out4.db", "right", true},
      {"no such file", dir.path() / "missing.db", dir.path() / "out5.db", "right", false},
      {"no folder for the copy", sealed, dir.path() / "none" / "out6.db", "right", false},
  };
  for (const auto& c : cases) {
    auto opened = decryptDBFile(c.source, c.target, key_for(c.password));
    ASSERT_FALSE(opened) << c.what;
    EXPECT_EQ(is_wrong_key_failure(opened.error()), c.wrong_key) << c.what << ": " << opened.error().message;
  }
  // The right key on the untouched sealed file succeeds, so each failure above comes from its own
  // change and not from key_for.
  EXPECT_TRUE(decryptDBFile(sealed, dir.path() / "out7.db", key_for("right")));
}

TEST(RegistryFailures, AMissingEntryIsNotFound) {
  TempDir dir;
  // The registry in a fresh TempDir has no entry 42, so the callback, which changes nothing, is
  // never the cause. The failure must carry ErrorKind::not_found and the registry's own text.
  auto changed = psiUpdateEntry(dir.path(), 42, [](PsiTenantMeta&) -> Status { return {}; });
  ASSERT_FALSE(changed);
  EXPECT_EQ(changed.error().kind, ErrorKind::not_found);
  EXPECT_EQ(changed.error().message, "账套不存在");
}

}  // namespace
}  // namespace orlu::books
