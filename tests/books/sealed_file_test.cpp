// The sealed-file format: sealing, unsealing, their failures, and agreement
// with a computation made here directly on the cryptographic library.
#include "books/sealed_file.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include "base/files.h"
#include "support/password_costs.h"
#include "test_support.h"

namespace orlu::books {
namespace {

namespace fs = std::filesystem;
using orlu::testing::TempDir;
using orlu::testing::write_text;

// A fixed salt lets every call derive the same key, and lets the reference functions below derive
// it on their own.
const Bytes kSalt(32, 0x5a);

Bytes key_for(std::string_view password) { return derive_book_key(password, kSalt); }

int mode_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 0777;
}

// PBKDF2-HMAC-SHA256 and AES-256-GCM straight from the library, with a fixed nonce.
std::string reference_seal(std::string_view password, const Bytes& salt, const std::string& plain) {
  unsigned char key[32];
  EXPECT_EQ(PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                              static_cast<int>(salt.size()), 100000, EVP_sha256(), 32, key),
            1);
  // A fixed nonce keeps the reference output reproducible; decryptDBFile takes the nonce from the
  // file, so it need not know this value.
  const unsigned char nonce[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  std::string out(reinterpret_cast<const char*>(nonce), 12);
  std::string cipher(plain.size(), '\0');
  unsigned char tag[16];
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int n = 0;
  EXPECT_EQ(EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, nonce), 1);
  EXPECT_EQ(EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(cipher.data()), &n,
                              reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size())),
            1);
  // For GCM the final call writes no bytes, and the tag can be read only after it.
  EXPECT_EQ(EVP_EncryptFinal_ex(ctx, nullptr, &n), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, tag), 1);
  EVP_CIPHER_CTX_free(ctx);
  return out + cipher + std::string(reinterpret_cast<const char*>(tag), 16);
}

// Expects the layout above and at least 28 bytes; a failed tag check returns a marker string, so
// an EXPECT_EQ shows the failure instead of garbage.
std::string reference_open(std::string_view password, const Bytes& salt, const std::string& sealed) {
  unsigned char key[32];
  PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()),
                    100000, EVP_sha256(), 32, key);
  const auto* bytes = reinterpret_cast<const unsigned char*>(sealed.data());
  std::string plain(sealed.size() - 28, '\0');
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int n = 0;
  EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, bytes);
  EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &n, bytes + 12,
                    static_cast<int>(plain.size()));
  // The expected tag must be set before the final call, which is where GCM checks it.
  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, const_cast<unsigned char*>(bytes + sealed.size() - 16));
  int ok = EVP_DecryptFinal_ex(ctx, nullptr, &n);
  EVP_CIPHER_CTX_free(ctx);
  return ok == 1 ? plain : "<authentication failed>";
}

TEST(SealedFile, EmptyFileRoundTrip) {
  TempDir dir;
  write_text(dir.path() / "plain.db", "");
  ASSERT_TRUE(encryptDBFile(dir.path() / "plain.db", dir.path() / "sealed.db", key_for("1234")));
  // Empty plain text gives 28 bytes: nonce and tag with no ciphertext; both outputs are owner-only
  // and no ".tmp" remains.
  EXPECT_EQ(fs::file_size(dir.path() / "sealed.db"), 28u);
  EXPECT_EQ(mode_of(dir.path() / "sealed.db"), 0600);
  EXPECT_FALSE(fs::exists(dir.path() / "sealed.db.tmp"));
  ASSERT_TRUE(decryptDBFile(dir.path() / "sealed.db", dir.path() / "out.db", key_for("1234")));
  EXPECT_EQ(*read_file(dir.path() / "out.db"), "");
  EXPECT_EQ(mode_of(dir.path() / "out.db"), 0600);
}

TEST(SealedFile, AgreesWithTheReferenceComputation) {
  testing::ProgramPasswordCosts costs;
  TempDir dir;
  std::string plain = "SQLite format 3";
  // The explicit length keeps the embedded NUL, which a C-string constructor would stop at.
  plain += std::string("\0\x01\xff 账套", 9);
  // Byte i of the pattern is the low 8 bits of i*7, for example 1000*7=7000 gives 0x58.
  for (int i = 0; i < 5000; ++i) plain += static_cast<char>(i * 7);
  const Bytes salt = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff,
                      0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10};

  // Sealed by the reference, unsealed here.
  write_text(dir.path() / "ref.sealed", reference_seal("密码pass", salt, plain));
  ASSERT_TRUE(decryptDBFile(dir.path() / "ref.sealed", dir.path() / "ref.plain", derive_book_key("密码pass", salt)));
  EXPECT_EQ(*read_file(dir.path() / "ref.plain"), plain);

  // Sealed here, unsealed by the reference.
  write_text(dir.path() / "ours.plain", plain);
  ASSERT_TRUE(encryptDBFile(dir.path() / "ours.plain", dir.path() / "ours.sealed", derive_book_key("密码pass", salt)));
  std::string sealed = *read_file(dir.path() / "ours.sealed");
  EXPECT_EQ(sealed.size(), plain.size() + 28);
  EXPECT_EQ(reference_open("密码pass", salt, sealed), plain);
}

TEST(SealedFile, EachSealingDrawsANewNonce) {
  TempDir dir;
  write_text(dir.path() / "plain.db", "same content");
  ASSERT_TRUE(encryptDBFile(dir.path() / "plain.db", dir.path() / "a", key_for("1234")));
  ASSERT_TRUE(encryptDBFile(dir.path() / "plain.db", dir.path() / "b", key_for("1234")));
  // The same key and content sealed twice must differ, since each sealing draws a new nonce; both
  // still unseal.
  EXPECT_NE(*read_file(dir.path() / "a"), *read_file(dir.path() / "b"));
  for (const char* name : {"a", "b"}) {
    ASSERT_TRUE(decryptDBFile(dir.path() / name, dir.path() / "out", key_for("1234")));
    EXPECT_EQ(*read_file(dir.path() / "out"), "same content");
  }
}

TEST(SealedFile, UnsealingFailures) {
  TempDir dir;
  write_text(dir.path() / "plain.db", "some book content");
  ASSERT_TRUE(encryptDBFile(dir.path() / "plain.db", dir.path() / "sealed", key_for("1234")));
  std::string sealed = *read_file(dir.path() / "sealed");
  std::string flipped = sealed;
  // The content is 17 bytes, so the sealed file is 45 bytes with ciphertext at 12 to 28; byte 20
  // lies inside it.
  flipped[20] = static_cast<char>(flipped[20] ^ 0x01);
  std::string flipped_tag = sealed;
  flipped_tag.back() = static_cast<char>(flipped_tag.back() ^ 0x80);

  struct Case {
    std::string name;
    std::string content;
    std::string password;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"11 bytes", std::string(11, 'x'), "1234", "加密文件格式无效（文件过短）"},
      {"12 bytes", std::string(12, 'x'), "1234", "解密失败（密码错误或文件已损坏）"},
      {"20 bytes", std::string(20, 'x'), "1234", "解密失败（密码错误或文件已损坏）"},
      {"flipped ciphertext byte", flipped, "1234", "解密失败（密码错误或文件已损坏）"},
      {"flipped tag byte", flipped_tag, "1234", "解密失败（密码错误或文件已损坏）"},
      {"wrong password", sealed, "4321", "解密失败（密码错误或文件已损坏）"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_text(dir.path() / "in", c.content);
    auto out = decryptDBFile(dir.path() / "in", dir.path() / ("out-" + c.name), key_for(c.password));
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().message, c.want);
    // No failure may leave an output file behind.
    EXPECT_FALSE(fs::exists(dir.path() / ("out-" + c.name)));
  }

  auto missing = decryptDBFile(dir.path() / "nope", dir.path() / "out", key_for("1234"));
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().message.starts_with("读取加密文件失败: ")) << missing.error().message;
  // A 16-byte key fails when the cipher is set up.
  auto short_key = encryptDBFile(dir.path() / "plain.db", dir.path() / "x", Bytes(16, 1));
  ASSERT_FALSE(short_key);
  EXPECT_TRUE(short_key.error().message.starts_with("创建加密器失败: ")) << short_key.error().message;
  auto unreadable = encryptDBFile(dir.path() / "nope", dir.path() / "x", key_for("1234"));
  ASSERT_FALSE(unreadable);
  EXPECT_TRUE(unreadable.error().message.starts_with("读取数据库文件失败: ")) << unreadable.error().message;
}

TEST(SealedFile, InPlaceAndFailedWritesKeepTheTarget) {
  TempDir dir;
  fs::path file = dir.path() / "book.db";
  write_text(file, "plain book");
  ASSERT_TRUE(encryptDBFile(file, file, key_for("1234")));
  // In-place sealing of 10 bytes gives 10 + 28 = 38.
  EXPECT_EQ(fs::file_size(file), 10u + 28u);
  // Resealing changes the key in place, so the old key no longer unseals and the new one does.
  ASSERT_TRUE(reseal_db_file(file, key_for("1234"), key_for("abcd")));
  EXPECT_FALSE(decryptDBFile(file, dir.path() / "x", key_for("1234")));
  ASSERT_TRUE(decryptDBFile(file, file, key_for("abcd")));
  EXPECT_EQ(*read_file(file), "plain book");
  EXPECT_FALSE(fs::exists(dir.path() / "book.db.tmp"));

  // A target whose ".tmp" cannot be written stays as it was.
  fs::path target = dir.path() / "kept.db";
  write_text(target, "old sealed content");
  // A directory at "kept.db.tmp" stops the write before the target is touched.
  fs::create_directories(dir.path() / "kept.db.tmp");
  auto blocked = encryptDBFile(file, target, key_for("1234"));
  ASSERT_FALSE(blocked);
  EXPECT_TRUE(blocked.error().message.starts_with("写入加密文件失败: ")) << blocked.error().message;
  EXPECT_EQ(*read_file(target), "old sealed content");

  // A target that cannot be replaced: the ".tmp" file goes away again.
  fs::create_directories(dir.path() / "folder.db" / "inside");
  auto refused = encryptDBFile(file, dir.path() / "folder.db", key_for("1234"));
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().message.starts_with("替换文件失败: ")) << refused.error().message;
  EXPECT_FALSE(fs::exists(dir.path() / "folder.db.tmp"));
}

TEST(SealedFile, SaltsAreFreshAndFullLength) {
  auto a = generateSalt();
  auto b = generateSalt();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->size(), 32u);
  EXPECT_NE(*a, *b);
  // Keys are 32 bytes and depend on the salt: the same password under two fresh salts gives
  // different keys.
  EXPECT_EQ(derive_book_key("1234", *a).size(), 32u);
  EXPECT_NE(derive_book_key("1234", *a), derive_book_key("1234", *b));
}

}  // namespace
}  // namespace orlu::books

namespace orlu::books {
namespace {

// Books larger than one piece: sizes on and around the piece boundaries,
// against the reference computation both ways.
TEST(SealedFile, FilesOfSeveralPiecesAgreeWithTheReference) {
  testing::ProgramPasswordCosts costs;
  TempDir dir;
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  // Sizes one below, at, and one above a 1 MiB piece, plus one of several pieces with a remainder;
  // the 28-byte overhead stays the same for any size.
  for (std::size_t size : {kPiece - 1, kPiece, kPiece + 1, 3 * kPiece + 12345}) {
    SCOPED_TRACE(size);
    std::string plain(size, '\0');
    // The shifted term changes the pattern every 2048 bytes, so pieces differ from one another.
    for (std::size_t i = 0; i < size; ++i) plain[i] = static_cast<char>((i * 31) ^ (i >> 11));
    write_text(dir.path() / "plain", plain);
    ASSERT_TRUE(encryptDBFile(dir.path() / "plain", dir.path() / "sealed", key_for("1234")));
    std::string sealed = *read_file(dir.path() / "sealed");
    ASSERT_EQ(sealed.size(), size + 28);
    EXPECT_EQ(reference_open("1234", kSalt, sealed), plain);

    write_text(dir.path() / "ref", reference_seal("1234", kSalt, plain));
    ASSERT_TRUE(decryptDBFile(dir.path() / "ref", dir.path() / "out", key_for("1234")));
    EXPECT_EQ(*read_file(dir.path() / "out"), plain);
  }
}

// A change in the last piece is found only by the tag at the end: by then
// the earlier pieces are on the disk, and they must not stay there as a book.
TEST(SealedFile, ATagThatFailsLeavesNoPlainFileBehind) {
  TempDir dir;
  std::string plain(2 * (std::size_t{1} << 20) + 100, 'b');
  write_text(dir.path() / "plain", plain);
  const fs::path sealed = dir.path() / "sealed";
  ASSERT_TRUE(encryptDBFile(dir.path() / "plain", sealed, key_for("1234")));
  std::string bytes = *read_file(sealed);
  // In a file of 2 MiB + 100 bytes, the byte 20 before the end is 4 bytes ahead of the tag, inside
  // the last piece's ciphertext.
  bytes[bytes.size() - 20] = static_cast<char>(bytes[bytes.size() - 20] ^ 0x04);
  write_text(sealed, bytes);

  // Into another file (made beforehand, as the opening does): removed.
  write_text(dir.path() / "working.db", "");
  auto other = decryptDBFile(sealed, dir.path() / "working.db", key_for("1234"));
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().message, "解密失败（密码错误或文件已损坏）");
  EXPECT_FALSE(fs::exists(dir.path() / "working.db"));

  // In place: the sealed file stays as it was and no ".tmp" is left.
  auto in_place = decryptDBFile(sealed, sealed, key_for("1234"));
  ASSERT_FALSE(in_place);
  // Decrypting in place must not touch the sealed file when the tag fails.
  EXPECT_EQ(*read_file(sealed), bytes);
  EXPECT_FALSE(fs::exists(dir.path() / "sealed.tmp"));

  // Sealing again under a new key: refused, the file unchanged.
  auto resealed = reseal_db_file(sealed, key_for("1234"), key_for("abcd"));
  ASSERT_FALSE(resealed);
  EXPECT_EQ(resealed.error().message, "解密失败（密码错误或文件已损坏）");
  EXPECT_EQ(*read_file(sealed), bytes);
  EXPECT_FALSE(fs::exists(dir.path() / "sealed.tmp"));
}

TEST(SealedFile, ResealingSeveralPiecesKeepsTheContent) {
  testing::ProgramPasswordCosts costs;
  TempDir dir;
  std::string plain(3 * (std::size_t{1} << 20) + 7, '\0');
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>(i % 251);
  const fs::path file = dir.path() / "book.db";
  write_text(file, plain);
  ASSERT_TRUE(encryptDBFile(file, file, key_for("1234")));
  ASSERT_TRUE(reseal_db_file(file, key_for("1234"), key_for("abcd")));
  EXPECT_EQ(mode_of(file), 0600);
  // The resealed file keeps the owner-only mode and opens with the new key under the reference
  // computation; the old key fails and creates no output.
  EXPECT_EQ(reference_open("abcd", kSalt, *read_file(file)), plain);
  EXPECT_FALSE(decryptDBFile(file, dir.path() / "x", key_for("1234")));
  EXPECT_FALSE(fs::exists(dir.path() / "x"));
}

}  // namespace
}  // namespace orlu::books
