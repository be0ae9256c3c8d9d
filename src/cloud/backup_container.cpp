/*
 * Builds and opens the encrypted backup container with OpenSSL, and wraps zlib for its gzip
 * payload. Writing gzips with bkGzip and then seals with bkEncrypt. bkEncrypt lays out magic,
 * version, salt and nonce, derives a PBKDF2 key from the fresh salt, and runs AES-256-GCM through
 * gcm and run_cipher. bkDecrypt checks the header in the same order and reverses those steps; the
 * tag is verified only at the final cipher call. bkGunzipEach inflates into a 64 KiB buffer and
 * hands each filled part to a callback, and bkGunzip just collects those parts. Every key lives in
 * a WipedKey, so it is cleansed on each return path.
 */
#include "cloud/backup_container.h"

#include <fmt/format.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace orlu::cloud {

namespace {

constexpr std::size_t kKeySize = 32;
using Key = std::array<std::uint8_t, kKeySize>;
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const std::uint8_t* bytes_of(std::string_view s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }
std::uint8_t* bytes_of(std::string& s) { return reinterpret_cast<std::uint8_t*>(s.data()); }

// Takes the oldest queued OpenSSL error and then clears the queue, so a later failure does not
// report a stale entry; an empty queue gives the fixed text.
std::string openssl_error() {
  unsigned long code = ERR_get_error();
  if (code == 0) return "crypto failure";
  std::array<char, 256> buf{};
  ERR_error_string_n(code, buf.data(), buf.size());
  ERR_clear_error();
  return buf.data();
}

// The key is wiped when it goes away.
struct WipedKey {
  Key bytes{};
  ~WipedKey() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

// The salt must be the same 16 bytes on write and read, or the key, and with it the tag check,
// differs.
Status derive_key(std::string_view pass_phrase, std::string_view salt, WipedKey& key) {
  if (PKCS5_PBKDF2_HMAC(pass_phrase.data(), static_cast<int>(pass_phrase.size()), bytes_of(salt),
                        static_cast<int>(salt.size()), kBackupKeyIterations, EVP_sha256(),
                        static_cast<int>(key.bytes.size()), key.bytes.data()) != 1) {
    return fail("派生密钥失败: " + openssl_error());
  }
  return {};
}

Result<CipherCtx> gcm(const WipedKey& key, std::string_view nonce, bool encrypt) {
  CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  // The cipher is set up first without key or nonce so that the nonce length can be set before the
  // key and nonce are loaded by the second init call.
  if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr, encrypt ? 1 : 0) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) != 1 ||
      EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, key.bytes.data(), bytes_of(nonce), encrypt ? 1 : 0) != 1) {
    return fail("创建加密器失败: " + openssl_error());
  }
  return ctx;
}

// Runs `size` bytes through the cipher, in pieces an int can count.
bool run_cipher(EVP_CIPHER_CTX* ctx, const std::uint8_t* in, std::size_t size, std::uint8_t* out) {
  // Pieces of 2^30 bytes keep each count within an int: 3 GiB of input runs as three updates of 1
  // GiB. GCM is a stream mode, so each update must write exactly as many bytes as it read;
  // anything else is treated as a failure.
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

// Prefers the stream's own message, then zlib's generic text for the return code.
std::string zlib_error(const z_stream& z, int rc) {
  if (z.msg != nullptr) return z.msg;
  return zError(rc);
}

}  // namespace

Result<std::string> bkGzip(std::string_view data) {
  z_stream z{};
  // 15 window bits plus 16: a gzip header and trailer around the deflate data.
  int rc = deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  if (rc != Z_OK) return fail(fmt::format("gzip: {}", zlib_error(z, rc)));
  std::string out;
  std::array<unsigned char, 1 << 16> buf{};
  const auto* in = bytes_of(data);
  std::size_t left = data.size();
  do {
    // Input goes in pieces of at most 2^30 because avail_in is a uInt. Z_FINISH is passed only
    // with the last piece, so an empty input still makes one pass that writes the header and
    // trailer.
    auto piece = static_cast<uInt>(std::min<std::size_t>(left, 1u << 30));
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = piece;
    in += piece;
    left -= piece;
    int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    // Drains output until deflate leaves room in the buffer, which means it has taken all of the
    // current input.
    do {
      z.next_out = buf.data();
      z.avail_out = static_cast<uInt>(buf.size());
      rc = deflate(&z, flush);
      if (rc == Z_STREAM_ERROR) {
        deflateEnd(&z);
        return fail("gzip: stream error");
      }
      out.append(reinterpret_cast<const char*>(buf.data()), buf.size() - z.avail_out);
    } while (z.avail_out == 0);
  } while (left > 0);
  deflateEnd(&z);
  // After the final flush deflate must have reported Z_STREAM_END; any other code means the stream
  // was not completed.
  if (rc != Z_STREAM_END) return fail("gzip: unexpected end");
  return out;
}

Status bkGunzipEach(std::string_view compressed, const std::function<Status(std::string_view)>& piece) {
  z_stream z{};
  int rc = inflateInit2(&z, 15 + 16);  // gzip only
  if (rc != Z_OK) return fail(fmt::format("gzip: {}", zlib_error(z, rc)));
  std::array<unsigned char, 1 << 16> buf{};
  const auto* in = bytes_of(compressed);
  std::size_t left = compressed.size();
  rc = Z_OK;
  while (rc != Z_STREAM_END) {
    // New input is given only once zlib has consumed the last piece. Running out of input before
    // Z_STREAM_END leaves the loop, and that is reported below as an early end.
    if (z.avail_in == 0) {
      if (left == 0) break;
      auto size = static_cast<uInt>(std::min<std::size_t>(left, 1u << 30));
      z.next_in = const_cast<Bytef*>(in);
      z.avail_in = size;
      in += size;
      left -= size;
    }
    z.next_out = buf.data();
    z.avail_out = static_cast<uInt>(buf.size());
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) {
      // Z_BUF_ERROR means inflate could make no progress, which here means the input ended
      // mid-stream.
      std::string why = rc == Z_BUF_ERROR ? std::string("unexpected EOF") : zlib_error(z, rc);
      inflateEnd(&z);
      return fail(fmt::format("gzip: {}", why));
    }
    const std::size_t made = buf.size() - z.avail_out;
    // A call that produced no output, such as one that read only header bytes, does not reach the
    // callback.
    if (made == 0) continue;
    if (auto taken = piece(std::string_view(reinterpret_cast<const char*>(buf.data()), made)); !taken) {
      inflateEnd(&z);
      return taken;
    }
  }
  // Measured before inflateEnd: any bytes after the gzip trailer, whether still in the stream or
  // never handed to it, make the whole input invalid, so a second concatenated member is refused.
  bool trailing = z.avail_in > 0 || left > 0;
  inflateEnd(&z);
  if (rc != Z_STREAM_END) return fail("gzip: unexpected EOF");
  if (trailing) return fail("gzip: trailing data after the stream");
  return {};
}

Result<std::string> bkGunzip(std::string_view compressed) {
  std::string out;
  // Pieces are appended in order; the lambda never fails, so only gzip errors reach the caller.
  auto whole = bkGunzipEach(compressed, [&out](std::string_view piece) -> Status {
    out.append(piece);
    return {};
  });
  if (!whole) return std::unexpected(whole.error());
  return out;
}

Result<std::string> bkEncrypt(std::string_view compressed, std::string_view pass_phrase) {
  // Sized up front as 33 header bytes, the ciphertext (as long as the input in GCM) and the
  // 16-byte tag, so 100 compressed bytes make a 149-byte container. The version sits at offset 4,
  // the salt at 5 to 20 and the nonce at 21 to 32.
  std::string out(kBackupHeaderSize + compressed.size() + kBackupTagSize, '\0');
  std::uint8_t* bytes = bytes_of(out);
  std::copy(kBackupMagic.begin(), kBackupMagic.end(), out.begin());
  bytes[4] = kBackupVersion;
  std::uint8_t* salt = bytes + 5;
  std::uint8_t* nonce = salt + kBackupSaltSize;
  if (RAND_bytes(salt, static_cast<int>(kBackupSaltSize)) != 1) return fail("生成随机数失败: " + openssl_error());
  WipedKey key;
  // The key comes from the salt just written into `out`, so the stored salt is exactly the one
  // used.
  ORLU_RETURN_IF_ERROR(derive_key(pass_phrase, {out.data() + 5, kBackupSaltSize}, key));
  if (RAND_bytes(nonce, static_cast<int>(kBackupNonceSize)) != 1) return fail("生成随机数失败: " + openssl_error());
  auto ctx = gcm(key, {out.data() + 5 + kBackupSaltSize, kBackupNonceSize}, true);
  if (!ctx) return std::unexpected(ctx.error());
  std::uint8_t* sealed = bytes + kBackupHeaderSize;
  int tail = 0;
  // The final call adds no bytes in GCM, so the tag written right after the ciphertext fills the
  // container to its end.
  if (!run_cipher(ctx->get(), bytes_of(compressed), compressed.size(), sealed) ||
      EVP_CipherFinal_ex(ctx->get(), sealed + compressed.size(), &tail) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx->get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kBackupTagSize),
                          sealed + compressed.size()) != 1) {
    return fail("加密失败: " + openssl_error());
  }
  return out;
}

Result<std::string> bkDecrypt(std::string_view container, std::string_view pass_phrase) {
  // Failures are tested in the header's stated order: too short, wrong magic, unsupported version,
  // then anything that cannot be opened.
  if (container.size() < kBackupHeaderSize) return fail(kBackupCorrupt);
  if (container.substr(0, 4) != kBackupMagic) return fail(kBackupNotOurs);
  auto version = static_cast<unsigned char>(container[4]);
  if (version != kBackupVersion) return fail(fmt::format("不支持的备份版本: {}", static_cast<int>(version)));
  WipedKey key;
  ORLU_RETURN_IF_ERROR(derive_key(pass_phrase, container.substr(5, kBackupSaltSize), key));
  std::string_view sealed = container.substr(kBackupHeaderSize);
  // A container needs at least a whole tag after the header; one of 33 to 48 bytes cannot be
  // opened.
  if (sealed.size() < kBackupTagSize) return fail(kBackupCannotOpen);
  auto ctx = gcm(key, container.substr(5 + kBackupSaltSize, kBackupNonceSize), false);
  if (!ctx) return std::unexpected(ctx.error());
  const std::size_t n = sealed.size() - kBackupTagSize;
  std::string plain(n, '\0');
  std::string tag(sealed.substr(n));
  int tail = 0;
  if (!run_cipher(ctx->get(), bytes_of(sealed), n, bytes_of(plain)) ||
      EVP_CIPHER_CTX_ctrl(ctx->get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kBackupTagSize), tag.data()) != 1 ||
      EVP_CipherFinal_ex(ctx->get(), bytes_of(plain) + n, &tail) != 1) {
    ERR_clear_error();
    return fail(kBackupCannotOpen);
  }
  return plain;
}

}  // namespace orlu::cloud
