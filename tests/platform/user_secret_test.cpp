/*
 * Checks sealing of short secrets under a per-user key file, and the owner-only file writer. The
 * key lives in a folder under the user's data home, is made on the first seal but never by an
 * unseal, and a file there that holds no usable key is replaced. Sealed text carries a fixed
 * prefix, hides the plain text and differs on each call, and only the same key opens it; any
 * change, truncation or malformed body fails to open.
 */
#include "platform/user_secret.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/files.h"
#include "test_support.h"

namespace orlu::platform {
namespace {

namespace fs = std::filesystem;

using UserSecretTest = orlu::testing::ConfigFolderTest;

unsigned mode_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  // Keeps only the permission bits, so a regular file with mode 0100600 reads 0600.
  return st.st_mode & 0777;
}

TEST_F(UserSecretTest, SealsUnderAKeyMadeOnFirstUse) {
  fs::path key = user_secret_dir() / "psi_user.key";
  // The folder follows XDG_DATA_HOME, which is why pointing that variable elsewhere later gives a
  // different key.
  EXPECT_EQ(user_secret_dir(), root() / "data" / "ORLU");
  EXPECT_FALSE(fs::exists(key));
  EXPECT_FALSE(unseal_for_user("psiseal1:AAAA").has_value());  // no key: nothing opens, nothing is made
  EXPECT_FALSE(fs::exists(key));

  auto sealed = seal_for_user("tok-secret-123");
  ASSERT_TRUE(sealed.has_value()) << sealed.error().message;
  EXPECT_TRUE(sealed->starts_with("psiseal1:"));
  EXPECT_EQ(sealed->find("tok-secret-123"), std::string::npos);
  EXPECT_EQ(mode_of(key), 0600u);
  EXPECT_EQ(mode_of(user_secret_dir()), 0700u);
  // A usable key file is exactly 32 bytes.
  EXPECT_EQ(fs::file_size(key), 32u);

  auto again = seal_for_user("tok-secret-123");
  ASSERT_TRUE(again.has_value());
  EXPECT_NE(*again, *sealed);  // a fresh nonce each time
  EXPECT_EQ(unseal_for_user(*sealed).value_or(""), "tok-secret-123");
  EXPECT_EQ(unseal_for_user(*again).value_or(""), "tok-secret-123");
  // An empty secret still seals and opens back to empty.
  EXPECT_EQ(unseal_for_user(seal_for_user("").value()).value_or("x"), "");
}

TEST_F(UserSecretTest, OnlyTheSameKeyOpensASealedText) {
  auto sealed = seal_for_user("tok-1");
  ASSERT_TRUE(sealed.has_value());

  std::string tampered = *sealed;
  // Swapping one character of the encoded body, three from the end, between A and B must make the
  // text fail to open.
  tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == 'A' ? 'B' : 'A';
  const std::string cases[] = {"tok-1",         "psiseal1:", "psiseal1:!!!!",
                               "psiseal1:AAAA", tampered,    sealed->substr(0, sealed->size() - 4)};
  for (const auto& text : cases) EXPECT_FALSE(unseal_for_user(text).has_value()) << text;

  // Another user's key (another data folder) does not open it.
  ::setenv("XDG_DATA_HOME", (root() / "other").c_str(), 1);
  ASSERT_TRUE(seal_for_user("x").has_value());
  EXPECT_FALSE(unseal_for_user(*sealed).has_value());
}

TEST_F(UserSecretTest, AKeyFileThatHoldsNoKeyIsReplaced) {
  // A five-byte file in the key's place is not taken as a key.
  orlu::testing::write_text(user_secret_dir() / "psi_user.key", "short");
  auto sealed = seal_for_user("tok-2");
  ASSERT_TRUE(sealed.has_value()) << sealed.error().message;
  EXPECT_EQ(fs::file_size(user_secret_dir() / "psi_user.key"), 32u);
  EXPECT_EQ(unseal_for_user(*sealed).value_or(""), "tok-2");
}

TEST_F(UserSecretTest, AKeyThatCannotBeMadeFailsTheSealing) {
  orlu::testing::write_text(root() / "not-a-folder");
  ::setenv("XDG_DATA_HOME", (root() / "not-a-folder").c_str(), 1);
  EXPECT_FALSE(seal_for_user("tok-3").has_value());
}

TEST_F(UserSecretTest, PrivateFilesAreWrittenWholeWithOwnerOnlyBits) {
  fs::create_directories(root() / "own");
  fs::path file = root() / "own" / "private.json";
  ASSERT_TRUE(write_private_file(file, "one").has_value());
  ASSERT_TRUE(write_private_file(file, "two").has_value());
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_EQ(read_file(file).value_or(""), "two");
  EXPECT_EQ(std::distance(fs::directory_iterator(root() / "own"), fs::directory_iterator()),
            1);  // no temporary file left

  fs::create_directories(root() / "busy");
  // A target that is a folder cannot be replaced, so the write fails.
  EXPECT_FALSE(write_private_file(root() / "busy", "x").has_value());
}

}  // namespace
}  // namespace orlu::platform
