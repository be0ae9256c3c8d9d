#include "books/sealed_file.h"

#include <fmt/format.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <memory>

#include "base/files.h"
#include "base/hex.h"
#include "platform/private_files.h"

namespace orlu::books {

namespace fs = std::filesystem;

namespace {

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The text of the library's latest failure.
std::string openssl_error() {
  unsigned long code = ERR_get_error();
  if (code == 0) return "crypto failure";
  char buf[256];
  ERR_error_string_n(code, buf, sizeof buf);
  ERR_clear_error();
  return buf;
}

// An AES-256-GCM context keyed for sealing or unsealing; `cipher_msg` is the
// caller's prefix for a failure.
Result<CipherCtx> make_cipher(std::span<const std::uint8_t> key, bool encrypt, std::string_view cipher_msg) {
  if (key.size() != kKeySize) return fail(fmt::format("{}invalid key size {}", cipher_msg, key.size()));
  CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr, encrypt ? 1 : 0) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) != 1) {
    return fail(std::string(cipher_msg) + openssl_error());
  }
  return ctx;
}

// Runs `in` through the cipher into `out` (same length), in pieces an int can count.
bool run_cipher(EVP_CIPHER_CTX* ctx, const std::uint8_t* in, std::size_t size, std::uint8_t* out) {
  constexpr std::size_t kPiece = 1u << 30;
  while (size > 0) {
    int n = static_cast<int>(std::min(size, kPiece));
    int written = 0;
    if (EVP_CipherUpdate(ctx, out, &written, in, n) != 1 || written != n) return false;
    in += n;
    out += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

Result<std::string> seal_bytes(std::string_view plain, std::span<const std::uint8_t> key) {
  auto ctx = make_cipher(key, true, "创建加密器失败: ");
  if (!ctx) return std::unexpected(ctx.error());
  std::string out(kNonceSize + plain.size() + kTagSize, '\0');
  auto* bytes = reinterpret_cast<std::uint8_t*>(out.data());
  if (RAND_bytes(bytes, static_cast<int>(kNonceSize)) != 1) return fail("生成随机数失败: " + openssl_error());
  int tail = 0;
  if (EVP_CipherInit_ex(ctx->get(), nullptr, nullptr, key.data(), bytes, 1) != 1 ||
      !run_cipher(ctx->get(), reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size(), bytes + kNonceSize) ||
      EVP_CipherFinal_ex(ctx->get(), bytes + kNonceSize + plain.size(), &tail) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx->get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize),
                          bytes + kNonceSize + plain.size()) != 1) {
    return fail("创建 GCM 失败: " + openssl_error());
  }
  return out;
}

Result<std::string> unseal_bytes(std::string_view sealed, std::span<const std::uint8_t> key) {
  auto ctx = make_cipher(key, false, "创建解密器失败: ");
  if (!ctx) return std::unexpected(ctx.error());
  if (sealed.size() < kNonceSize) return fail("加密文件格式无效（文件过短）");
  constexpr const char* kBroken = "解密失败（密码错误或文件已损坏）";
  if (sealed.size() < kNonceSize + kTagSize) return fail(kBroken);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(sealed.data());
  const std::size_t size = sealed.size() - kNonceSize - kTagSize;
  std::string plain(size, '\0');
  Bytes tag(bytes + kNonceSize + size, bytes + sealed.size());
  int tail = 0;
  bool ok = EVP_CipherInit_ex(ctx->get(), nullptr, nullptr, key.data(), bytes, 0) == 1 &&
            run_cipher(ctx->get(), bytes + kNonceSize, size, reinterpret_cast<std::uint8_t*>(plain.data())) &&
            EVP_CIPHER_CTX_ctrl(ctx->get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag.data()) == 1 &&
            EVP_CipherFinal_ex(ctx->get(), nullptr, &tail) == 1;
  ERR_clear_error();
  if (!ok) return fail(kBroken);
  return plain;
}

// Writes `bytes` to "<target>.tmp" and puts it in the target's place.
Status write_through_tmp(const fs::path& target, std::string_view bytes, std::string_view write_msg) {
  fs::path tmp = target;
  tmp += ".tmp";
  std::error_code ignored;
  if (auto written = platform::write_private_file_synced(tmp, bytes); !written) {
    fs::remove(tmp, ignored);
    return fail(std::string(write_msg) + written.error().message);
  }
  if (auto replaced = platform::replace_file(tmp, target); !replaced) {
    fs::remove(tmp, ignored);
    return fail("替换文件失败: " + replaced.error().message);
  }
  return {};
}

bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return a == b || fs::equivalent(a, b, ec);
}

}  // namespace

Result<Bytes> generateSalt() {
  Bytes salt(kSaltSize);
  if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) return fail("生成盐值失败: " + openssl_error());
  return salt;
}

Bytes derive_book_key(std::string_view password, std::span<const std::uint8_t> salt) {
  Bytes key(kKeySize);
  PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()),
                    kKeyIterations, EVP_sha256(), static_cast<int>(key.size()), key.data());
  return key;
}

Status encryptDBFile(const fs::path& source, const fs::path& target, std::span<const std::uint8_t> key) {
  auto plain = read_file(source);
  if (!plain) return fail("读取数据库文件失败: " + plain.error().message);
  auto sealed = seal_bytes(*plain, key);
  if (!sealed) return std::unexpected(sealed.error());
  return write_through_tmp(target, *sealed, "写入加密文件失败: ");
}

Status decryptDBFile(const fs::path& source, const fs::path& target, std::span<const std::uint8_t> key) {
  auto sealed = read_file(source);
  if (!sealed) return fail("读取加密文件失败: " + sealed.error().message);
  auto plain = unseal_bytes(*sealed, key);
  if (!plain) return std::unexpected(plain.error());
  constexpr std::string_view kWriteFailed = "写入解密文件失败: ";
  if (same_file(source, target)) return write_through_tmp(target, *plain, kWriteFailed);
  if (auto written = platform::write_private_file_synced(target, *plain); !written) {
    return fail(std::string(kWriteFailed) + written.error().message);
  }
  return {};
}

Status reseal_db_file(const fs::path& path, std::span<const std::uint8_t> old_key,
                      std::span<const std::uint8_t> new_key) {
  auto sealed = read_file(path);
  if (!sealed) return fail("读取加密文件失败: " + sealed.error().message);
  auto plain = unseal_bytes(*sealed, old_key);
  if (!plain) return std::unexpected(plain.error());
  auto resealed = seal_bytes(*plain, new_key);
  if (!resealed) return std::unexpected(resealed.error());
  return write_through_tmp(path, *resealed, "写入加密文件失败: ");
}

}  // namespace orlu::books
