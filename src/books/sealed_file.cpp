#include "books/sealed_file.h"

#include <fmt/format.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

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

constexpr const char* kBroken = "解密失败（密码错误或文件已损坏）";
constexpr const char* kTooShort = "加密文件格式无效（文件过短）";

// Files are sealed and unsealed in pieces of this size, straight from and to
// the disk, so that memory stays small whatever the size of the book.
constexpr std::size_t kPiece = std::size_t{1} << 20;

using platform::PieceReader;
using platform::PieceWriter;

std::string short_read(const fs::path& path) {
  return fs_error_text("read", path, std::make_error_code(std::errc::io_error));
}

Status with_prefix(Status s, std::string_view prefix) {
  if (s) return s;
  return fail(std::string(prefix) + s.error().message);
}

fs::path tmp_of(const fs::path& target) {
  fs::path tmp = target;
  tmp += ".tmp";
  return tmp;
}

// Runs `size` bytes of `in` through the cipher piece by piece into `out`,
// beginning at the input's current position.
Status stream_cipher(EVP_CIPHER_CTX* ctx, PieceReader& in, const fs::path& in_path, std::uint64_t size,
                     PieceWriter& out, std::string_view read_msg, std::string_view write_msg) {
  std::vector<std::uint8_t> piece(static_cast<std::size_t>(std::min<std::uint64_t>(size, kPiece)));
  std::vector<std::uint8_t> done(piece.size());
  while (size > 0) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(size, kPiece));
    auto got = in.read(piece.data(), want);
    if (!got) return fail(std::string(read_msg) + got.error().message);
    if (*got != want) return fail(std::string(read_msg) + short_read(in_path));
    int written = 0;
    if (EVP_CipherUpdate(ctx, done.data(), &written, piece.data(), static_cast<int>(want)) != 1 ||
        static_cast<std::size_t>(written) != want) {
      return fail("创建 GCM 失败: " + openssl_error());
    }
    ORLU_RETURN_IF_ERROR(with_prefix(out.write(done.data(), want), write_msg));
    size -= want;
  }
  return {};
}

// The nonce, ciphertext length and tag of an open sealed file; the file's
// position is left at the first byte of ciphertext.
struct SealedHead {
  std::uint8_t nonce[kNonceSize];
  std::uint8_t tag[kTagSize];
  std::uint64_t size = 0;
};

Result<SealedHead> read_head(PieceReader& in, const fs::path& path) {
  const std::uint64_t total = in.size();
  if (total < kNonceSize) return fail(ErrorKind::invalid_input, kTooShort);
  if (total < kNonceSize + kTagSize) return fail(ErrorKind::invalid_input, kBroken);
  SealedHead head;
  head.size = total - kNonceSize - kTagSize;
  auto tag = in.read_at(kNonceSize + head.size, head.tag, kTagSize);
  if (!tag) return fail("读取加密文件失败: " + tag.error().message);
  auto nonce = in.read(head.nonce, kNonceSize);
  if (!nonce) return fail("读取加密文件失败: " + nonce.error().message);
  if (*tag != kTagSize || *nonce != kNonceSize) return fail("读取加密文件失败: " + short_read(path));
  return head;
}

// Starts the sealing of a new file: a fresh nonce, written first.
Status begin_sealing(EVP_CIPHER_CTX* ctx, std::span<const std::uint8_t> key, PieceWriter& out,
                     std::string_view write_msg) {
  std::uint8_t nonce[kNonceSize];
  if (RAND_bytes(nonce, static_cast<int>(kNonceSize)) != 1) return fail("生成随机数失败: " + openssl_error());
  if (EVP_CipherInit_ex(ctx, nullptr, nullptr, key.data(), nonce, 1) != 1) {
    return fail("创建 GCM 失败: " + openssl_error());
  }
  return with_prefix(out.write(nonce, kNonceSize), write_msg);
}

// Ends the sealing: the tag goes after the ciphertext, then the file to the disk.
Status end_sealing(EVP_CIPHER_CTX* ctx, PieceWriter& out, std::string_view write_msg) {
  std::uint8_t tag[kTagSize];
  int tail = 0;
  if (EVP_CipherFinal_ex(ctx, tag, &tail) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), tag) != 1) {
    return fail("创建 GCM 失败: " + openssl_error());
  }
  ORLU_RETURN_IF_ERROR(with_prefix(out.write(tag, kTagSize), write_msg));
  return with_prefix(out.finish(), write_msg);
}

// Whether the tag of everything run through an unsealing context is right.
bool tag_matches(EVP_CIPHER_CTX* ctx, SealedHead& head) {
  int tail = 0;
  const bool ok = EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), head.tag) == 1 &&
                  EVP_CipherFinal_ex(ctx, nullptr, &tail) == 1;
  ERR_clear_error();
  return ok;
}

// Puts a finished "<target>.tmp" in the target's place; it goes away on failure.
Status put_in_place(const fs::path& tmp, const fs::path& target) {
  if (auto replaced = platform::replace_file(tmp, target); !replaced) {
    std::error_code ignored;
    fs::remove(tmp, ignored);
    return fail("替换文件失败: " + replaced.error().message);
  }
  return {};
}

bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return a == b || fs::equivalent(a, b, ec);
}

// Runs `body` and removes `path` when it fails: a half-written or unverified
// output never stays behind.
Status removed_on_failure(const fs::path& path, const std::function<Status()>& body) {
  Status s = body();
  if (!s) {
    std::error_code ignored;
    fs::remove(path, ignored);
  }
  return s;
}

}  // namespace

Result<Bytes> generateSalt() {
  Bytes salt(kSaltSize);
  if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) return fail("生成盐值失败: " + openssl_error());
  return salt;
}

namespace {
std::atomic<int> key_iterations{kKeyIterations};
}  // namespace

void set_key_iterations_for_tests(int iterations) { key_iterations.store(iterations); }

Bytes derive_book_key(std::string_view password, std::span<const std::uint8_t> salt) {
  Bytes key(kKeySize);
  PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()),
                    key_iterations.load(), EVP_sha256(), static_cast<int>(key.size()), key.data());
  return key;
}

Status encryptDBFile(const fs::path& source, const fs::path& target, std::span<const std::uint8_t> key) {
  auto in = PieceReader::open(source);
  if (!in) return fail("读取数据库文件失败: " + in.error().message);
  auto ctx = make_cipher(key, true, "创建加密器失败: ");
  if (!ctx) return std::unexpected(ctx.error());
  constexpr std::string_view kWriteFailed = "写入加密文件失败: ";
  const fs::path tmp = tmp_of(target);
  ORLU_RETURN_IF_ERROR(removed_on_failure(tmp, [&]() -> Status {
    auto out = PieceWriter::create(tmp);
    if (!out) return fail(std::string(kWriteFailed) + out.error().message);
    ORLU_RETURN_IF_ERROR(begin_sealing(ctx->get(), key, *out, kWriteFailed));
    ORLU_RETURN_IF_ERROR(
        stream_cipher(ctx->get(), *in, source, in->size(), *out, "读取数据库文件失败: ", kWriteFailed));
    return end_sealing(ctx->get(), *out, kWriteFailed);
  }));
  return put_in_place(tmp, target);
}

Status decryptDBFile(const fs::path& source, const fs::path& target, std::span<const std::uint8_t> key) {
  auto in = PieceReader::open(source);
  if (!in) return fail("读取加密文件失败: " + in.error().message);
  auto ctx = make_cipher(key, false, "创建解密器失败: ");
  if (!ctx) return std::unexpected(ctx.error());
  auto head = read_head(*in, source);
  if (!head) return std::unexpected(head.error());
  if (EVP_CipherInit_ex(ctx->get(), nullptr, nullptr, key.data(), head->nonce, 0) != 1) {
    return fail("创建 GCM 失败: " + openssl_error());
  }
  // The plain bytes go to the disk as they come, and count as the book only
  // once the tag at the end has matched: a file that fails is removed.
  constexpr std::string_view kWriteFailed = "写入解密文件失败: ";
  const bool in_place = same_file(source, target);
  const fs::path out_path = in_place ? tmp_of(target) : target;
  ORLU_RETURN_IF_ERROR(removed_on_failure(out_path, [&]() -> Status {
    auto out = PieceWriter::create(out_path);
    if (!out) return fail(std::string(kWriteFailed) + out.error().message);
    ORLU_RETURN_IF_ERROR(stream_cipher(ctx->get(), *in, source, head->size, *out, "读取加密文件失败: ", kWriteFailed));
    if (!tag_matches(ctx->get(), *head)) return fail(ErrorKind::invalid_input, kBroken);
    return with_prefix(out->finish(), kWriteFailed);
  }));
  if (in_place) return put_in_place(out_path, target);
  return {};
}

Status reseal_db_file(const fs::path& path, std::span<const std::uint8_t> old_key,
                      std::span<const std::uint8_t> new_key) {
  auto in = PieceReader::open(path);
  if (!in) return fail("读取加密文件失败: " + in.error().message);
  auto opener = make_cipher(old_key, false, "创建解密器失败: ");
  if (!opener) return std::unexpected(opener.error());
  auto sealer = make_cipher(new_key, true, "创建加密器失败: ");
  if (!sealer) return std::unexpected(sealer.error());
  auto head = read_head(*in, path);
  if (!head) return std::unexpected(head.error());
  if (EVP_CipherInit_ex(opener->get(), nullptr, nullptr, old_key.data(), head->nonce, 0) != 1) {
    return fail("创建 GCM 失败: " + openssl_error());
  }
  // Each piece is unsealed and sealed again in memory: no plain byte reaches
  // the disk. The new file replaces the old only when the old tag matched.
  constexpr std::string_view kWriteFailed = "写入加密文件失败: ";
  const fs::path tmp = tmp_of(path);
  ORLU_RETURN_IF_ERROR(removed_on_failure(tmp, [&]() -> Status {
    auto out = PieceWriter::create(tmp);
    if (!out) return fail(std::string(kWriteFailed) + out.error().message);
    ORLU_RETURN_IF_ERROR(begin_sealing(sealer->get(), new_key, *out, kWriteFailed));
    const auto first = static_cast<std::size_t>(std::min<std::uint64_t>(head->size, kPiece));
    std::vector<std::uint8_t> piece(first);
    std::vector<std::uint8_t> plain(first);
    std::vector<std::uint8_t> sealed(first);
    for (std::uint64_t left = head->size; left > 0;) {
      const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left, kPiece));
      auto got = in->read(piece.data(), want);
      if (!got) return fail("读取加密文件失败: " + got.error().message);
      if (*got != want) return fail("读取加密文件失败: " + short_read(path));
      int a = 0;
      int b = 0;
      if (EVP_CipherUpdate(opener->get(), plain.data(), &a, piece.data(), static_cast<int>(want)) != 1 ||
          EVP_CipherUpdate(sealer->get(), sealed.data(), &b, plain.data(), a) != 1 || a != b ||
          static_cast<std::size_t>(a) != want) {
        OPENSSL_cleanse(plain.data(), plain.size());
        return fail("创建 GCM 失败: " + openssl_error());
      }
      ORLU_RETURN_IF_ERROR(with_prefix(out->write(sealed.data(), want), kWriteFailed));
      left -= want;
    }
    OPENSSL_cleanse(plain.data(), plain.size());
    if (!tag_matches(opener->get(), *head)) return fail(ErrorKind::invalid_input, kBroken);
    return end_sealing(sealer->get(), *out, kWriteFailed);
  }));
  return put_in_place(tmp, path);
}

bool is_wrong_key_failure(const Error& e) { return e.kind == ErrorKind::invalid_input; }

}  // namespace orlu::books
