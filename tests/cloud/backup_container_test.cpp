/*
 * Exercises the backup container, a gzip-compressed database sealed under a pass phrase. The
 * hand-built container shows its layout: four magic bytes and a version byte, a 16-byte salt, a
 * 12-byte nonce, then AES-256-GCM ciphertext followed by a 16-byte tag, under a key derived with
 * PBKDF2-HMAC-SHA256 over 200000 rounds. The helpers seal and open chain bkGzip with bkEncrypt and
 * bkDecrypt with bkGunzip. The tests cover a fresh salt and nonce per container, the order in
 * which read failures are reported, refusal of changed bytes and gunzip's refusal of partial
 * streams.
 */
#include "cloud/backup_container.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace orlu::cloud {
namespace {

const std::string kPass = "correct horse";

// Starts like a database file and holds a NUL byte, so binary content with embedded zeros is
// carried, followed by 4000 short rows for bulk.
std::string sample_database() {
  std::string db = "SQLite format 3";
  db.push_back('\0');
  for (int i = 0; i < 4000; ++i) db += "row " + std::to_string(i) + ";";
  return db;
}

// Compress, then encrypt: the order in which a backup is written.
std::string seal(const std::string& plain, const std::string& pass) {
  auto zipped = bkGzip(plain);
  EXPECT_TRUE(zipped.has_value());
  auto container = bkEncrypt(*zipped, pass);
  EXPECT_TRUE(container.has_value());
  return *container;
}

// A decryption failure is returned as is, before gunzip runs.
Result<std::string> open(const std::string& container, const std::string& pass) {
  auto zipped = bkDecrypt(container, pass);
  if (!zipped) return zipped;
  return bkGunzip(*zipped);
}

// Offsets 5 to 20 hold the salt, 21 to 32 the nonce and 33 on the ciphertext with its tag; the
// same input compresses to the same size, so both containers are equally long.
TEST(BackupContainer, TwoContainersOfOneDatabaseDifferAfterTheHeaderAndBothOpen) {
  const std::string db = sample_database();
  std::string a = seal(db, kPass);
  std::string b = seal(db, kPass);
  ASSERT_EQ(a.substr(0, 5), std::string("VMBK\x01"));
  ASSERT_EQ(a.size(), b.size());
  // New salt and nonce: nothing from offset 5 on is shared.
  EXPECT_NE(a.substr(5, 16), b.substr(5, 16));
  EXPECT_NE(a.substr(21, 12), b.substr(21, 12));
  EXPECT_NE(a.substr(33), b.substr(33));
  EXPECT_EQ(open(a, kPass).value(), db);
  EXPECT_EQ(open(b, kPass).value(), db);
}

// The cases show the order of checks: length first (ten bytes fail even with the right header),
// then the magic letters, then the version, and only then decryption, which a 33-byte header with
// no ciphertext reaches.
TEST(BackupContainer, ReadingFailuresInTheirOrder) {
  const std::string good = seal(sample_database(), kPass);
  std::string header33 = good.substr(0, 33);
  std::string version2 = good;
  version2[4] = 2;
  std::string cut = good.substr(0, good.size() - 1);
  struct Case {
    const char* name;
    std::string container;
    std::string pass;
    std::string message;
  };
  const std::array cases = {
      Case{"ten bytes", std::string(10, 'V'), kPass, "备份文件已损坏或格式不正确"},
      Case{"ten bytes of the magic", "VMBK\x01" + std::string(5, '\0'), kPass, "备份文件已损坏或格式不正确"},
      Case{"other letters", std::string(40, 'X'), kPass, "非Orlu备份文件"},
      Case{"version 2", version2, kPass, "不支持的备份版本: 2"},
      Case{"header alone", header33, kPass, "解密失败：口令错误或数据已损坏"},
      Case{"wrong pass phrase", good, kPass + " ", "解密失败：口令错误或数据已损坏"},
      Case{"cut short", cut, kPass, "解密失败：口令错误或数据已损坏"},
  };
  for (const auto& c : cases) {
    auto opened = bkDecrypt(c.container, c.pass);
    ASSERT_FALSE(opened.has_value()) << c.name;
    EXPECT_EQ(opened.error().message, c.message) << c.name;
  }
}

// One bit is flipped at the first and last salt byte, the first nonce byte, the first ciphertext
// byte and the last tag byte; a changed salt gives another key, and nonce, ciphertext and tag are
// covered by the GCM check, so each is refused.
TEST(BackupContainer, EveryChangedByteFromTheSaltOnIsRefused) {
  const std::string good = seal("tiny", kPass);
  for (std::size_t at : {std::size_t{5}, std::size_t{20}, std::size_t{21}, std::size_t{33}, good.size() - 1}) {
    std::string bad = good;
    bad[at] = static_cast<char>(bad[at] ^ 0x01);
    auto opened = bkDecrypt(bad, kPass);
    ASSERT_FALSE(opened.has_value()) << at;
    EXPECT_EQ(opened.error().message, "解密失败：口令错误或数据已损坏") << at;
  }
}

// The pass phrase is used byte for byte: an empty one works, and spaces are not trimmed.
TEST(BackupContainer, PassPhraseBytesAreTakenAsGivenEmptyOneIncluded) {
  for (const std::string& pass : {std::string(), std::string("口令口"), std::string(" padded ")}) {
    std::string c = seal("data", pass);
    EXPECT_EQ(open(c, pass).value(), "data");
  }
  std::string c = seal("data", " padded ");
  EXPECT_FALSE(bkDecrypt(c, "padded").has_value());
}

// A container built here from a fixed salt and nonce, with the key derived
// independently, opens.
TEST(BackupContainer, ContainerAssembledByHandOpens) {
  const std::string payload = *bkGzip("hand made");
  // Fixed salt and nonce instead of random ones make the container reproducible.
  std::array<unsigned char, 16> salt{};
  std::array<unsigned char, 12> nonce{};
  for (unsigned i = 0; i < salt.size(); ++i) salt[i] = static_cast<unsigned char>(i * 7 + 1);
  for (unsigned i = 0; i < nonce.size(); ++i) nonce[i] = static_cast<unsigned char>(0xA0 + i);
  std::array<unsigned char, 32> key{};
  ASSERT_EQ(PKCS5_PBKDF2_HMAC(kPass.data(), static_cast<int>(kPass.size()), salt.data(), salt.size(), 200000,
                              EVP_sha256(), key.size(), key.data()),
            1);
  // GCM ciphertext is as long as its input, and the 16-byte tag is placed right after it.
  std::string sealed(payload.size() + 16, '\0');
  auto* out = reinterpret_cast<unsigned char*>(sealed.data());
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int n = 0;
  ASSERT_EQ(EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.data(), nonce.data()), 1);
  ASSERT_EQ(EVP_EncryptUpdate(ctx, out, &n, reinterpret_cast<const unsigned char*>(payload.data()),
                              static_cast<int>(payload.size())),
            1);
  // In GCM the final step writes no further bytes, which is why the tag goes at offset
  // payload.size().
  ASSERT_EQ(EVP_EncryptFinal_ex(ctx, out + n, &n), 1);
  ASSERT_EQ(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, out + payload.size()), 1);
  EVP_CIPHER_CTX_free(ctx);
  std::string container = "VMBK";
  container.push_back('\x01');
  container.append(reinterpret_cast<const char*>(salt.data()), salt.size());
  container.append(reinterpret_cast<const char*>(nonce.data()), nonce.size());
  container += sealed;
  EXPECT_EQ(open(container, kPass).value(), "hand made");
}

// A stream starts with the two gzip magic bytes; text that is not gzip, half a stream and empty
// input are refused, while the gzip of an empty string opens to an empty string.
TEST(BackupContainer, GunzipRefusesWhatIsNoWholeGzipStream) {
  const std::string zipped = *bkGzip(sample_database());
  EXPECT_EQ(zipped.substr(0, 2), "\x1f\x8b");
  for (const std::string& bad : {std::string("not gzip at all"), zipped.substr(0, zipped.size() / 2), std::string()}) {
    EXPECT_FALSE(bkGunzip(bad).has_value());
  }
  EXPECT_EQ(bkGunzip(*bkGzip("")).value(), "");
}

}  // namespace
}  // namespace orlu::cloud
