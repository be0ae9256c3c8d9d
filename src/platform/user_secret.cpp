/*
 * Seals text for the current user with AES-256-GCM under a 32-byte random key kept in psi_user.key
 * in the user's data folder, and writes private files whole through a temporary file and a rename.
 * The key is made on the first seal, never on unseal. key_mutex serialises reading and making it
 * within the process, and a hard link settles a race with another process. Sealed text is the
 * prefix plus the base64 of nonce, ciphertext and tag, with a fixed purpose string as associated
 * data.
 */
#include "platform/user_secret.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "base/files.h"

namespace orlu::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefix = "psiseal1:";
constexpr std::string_view kPurpose = "orlu psi user secret";
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNonceSize = 12;
// A sealed value is 12 nonce bytes, then ciphertext as long as the plain text, then the 16-byte
// tag.
constexpr std::size_t kTagSize = 16;
using Key = std::array<unsigned char, kKeySize>;

std::string errno_text(std::string_view what, const fs::path& path, int e) {
  return std::string(what) + " " + path.string() + ": " + std::strerror(e);
}

fs::path key_path() { return user_secret_dir() / "psi_user.key"; }

// Creates `dir` and its missing parents with mode 0700.
Status make_private_dirs(const fs::path& dir) {
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return {};
  fs::path parent = dir.parent_path();
  // The parent test stops at the root, whose parent is itself. EEXIST is accepted, so another
  // creator of the same folder causes no error.
  if (!parent.empty() && parent != dir) ORLU_RETURN_IF_ERROR(make_private_dirs(parent));
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return fail(errno_text("mkdir", dir, errno));
  return {};
}

// Writes `bytes` to a new file in the folder of `path` (mode 0600) and
// answers its name.
Result<fs::path> write_temp_beside(const fs::path& path, std::string_view bytes) {
  // Named with this process's id, so that a start after a crash can tell
  // the leftovers of a dead writer (remove_stale_temp_files).
  int fd = -1;
  std::string tmpl;
  // Only a name collision tries again, for at most 16 names; any other open error stops at once.
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    tmpl = temp_name_beside(path).string();
    fd = ::open(tmpl.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return fail(errno_text("create", tmpl, errno));
  ::fchmod(fd, 0600);
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that moves nothing counts as failure, which also ends the loop.
    if (n <= 0) {
      int e = errno;
      ::close(fd);
      ::unlink(tmpl.c_str());
      return fail(errno_text("write", tmpl, e));
    }
    done += static_cast<std::size_t>(n);
  }
  // The bytes reach the disk before the file is closed and given its final name, so that name
  // never points at unwritten data.
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    int e = errno;
    ::unlink(tmpl.c_str());
    return fail(errno_text("write", tmpl, e));
  }
  return fs::path(tmpl);
}

// The key of the file, or nothing when it is missing or not a key.
std::optional<Key> read_key(const fs::path& path) {
  // O_NOFOLLOW makes a symbolic link at the key path read as no key.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  // One byte more than a key is read, so a file longer than 32 bytes shows up as not being a key.
  std::array<unsigned char, kKeySize + 1> buf{};
  std::size_t got = 0;
  while (got < buf.size()) {
    ssize_t n = ::read(fd, buf.data() + got, buf.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got != kKeySize) return std::nullopt;
  Key key;
  std::memcpy(key.data(), buf.data(), kKeySize);
  return key;
}

std::mutex& key_mutex() {
  static std::mutex mu;
  return mu;
}

// The user's key, made when there is none (or when the file holds no key).
Result<Key> key_for_sealing() {
  std::lock_guard lock(key_mutex());
  fs::path path = key_path();
  // Within this process the lock makes read-then-create one step, so two threads never make two
  // keys.
  if (auto key = read_key(path)) return *key;
  ORLU_RETURN_IF_ERROR(make_private_dirs(path.parent_path()));
  Key fresh;
  if (RAND_bytes(fresh.data(), static_cast<int>(fresh.size())) != 1) return fail("生成密钥失败");
  auto tmp = write_temp_beside(path, std::string_view(reinterpret_cast<const char*>(fresh.data()), fresh.size()));
  if (!tmp) return std::unexpected(tmp.error());
  // link() refuses to replace: another process that made its key first wins.
  if (::link(tmp->c_str(), path.c_str()) != 0) {
    int e = errno;
    if (e == EEXIST) {
      if (auto key = read_key(path)) {
        ::unlink(tmp->c_str());
        return *key;
      }
      // A file that holds no key is replaced.
      if (::rename(tmp->c_str(), path.c_str()) == 0) return fresh;
      e = errno;
    }
    ::unlink(tmp->c_str());
    return fail(errno_text("create", path, e));
  }
  ::unlink(tmp->c_str());
  return fresh;
}

std::string base64_encode(const std::vector<unsigned char>& bytes) {
  // Four characters per three bytes, with the last group padded: 40 bytes give 56 characters.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::optional<std::vector<unsigned char>> base64_decode(std::string_view text) {
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  std::vector<unsigned char> out(3 * text.size() / 4);
  int n =
      EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return std::nullopt;
  std::size_t padding = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
  // EVP_DecodeBlock counts padding as zero bytes, so those are dropped: a 4-character text ending
  // in one "=" decodes to 3 bytes, less 1, giving 2.
  out.resize(static_cast<std::size_t>(n) - padding);
  return out;
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

}  // namespace

fs::path user_secret_dir() {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  if (data_home != nullptr && *data_home != '\0') return fs::path(data_home) / "ORLU";
  const char* home = std::getenv("HOME");
  // With HOME unset the path is relative: .local/share/ORLU under the working folder.
  return fs::path(home != nullptr ? home : "") / ".local" / "share" / "ORLU";
}

Result<std::string> seal_for_user(std::string_view plain) {
  auto key = key_for_sealing();
  if (!key) return std::unexpected(key.error());
  // For a 5-byte text this is 33 bytes, which is 44 base64 characters, or 53 with the prefix.
  std::vector<unsigned char> out(kNonceSize + plain.size() + kTagSize);
  if (RAND_bytes(out.data(), static_cast<int>(kNonceSize)) != 1) return fail("生成随机数失败");
  CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int len = 0;
  bool ok =
      ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key->data(), out.data()) == 1 &&
      EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(kPurpose.data()),
                        static_cast<int>(kPurpose.size())) == 1 &&
      EVP_EncryptUpdate(ctx.get(), out.data() + kNonceSize, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size())) == 1 &&
      EVP_EncryptFinal_ex(ctx.get(), out.data() + kNonceSize + len, &len) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize),
                          out.data() + kNonceSize + plain.size()) == 1;
  if (!ok) return fail("加密失败");
  return std::string(kPrefix) + base64_encode(out);
}

Result<std::string> unseal_for_user(std::string_view sealed) {
  if (!sealed.starts_with(kPrefix)) return fail("不是加密文本");
  auto bytes = base64_decode(sealed.substr(kPrefix.size()));
  // The minimum is a nonce and a tag, 28 bytes; n below may be zero for an empty text.
  if (!bytes || bytes->size() < kNonceSize + kTagSize) return fail("不是加密文本");
  std::optional<Key> key;
  {
    std::lock_guard lock(key_mutex());
    key = read_key(key_path());
  }
  if (!key) return fail("没有解密密钥");
  std::size_t n = bytes->size() - kNonceSize - kTagSize;
  std::string plain(n, '\0');
  unsigned char* tag = bytes->data() + kNonceSize + n;
  CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int len = 0;
  auto* out = reinterpret_cast<unsigned char*>(plain.data());
  bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key->data(), bytes->data()) == 1 &&
            EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(kPurpose.data()),
                              static_cast<int>(kPurpose.size())) == 1 &&
            EVP_DecryptUpdate(ctx.get(), out, &len, bytes->data() + kNonceSize, static_cast<int>(n)) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag) == 1 &&
            EVP_DecryptFinal_ex(ctx.get(), out + len, &len) == 1;
  if (!ok) return fail("解密失败");
  return plain;
}

Status write_private_file(const fs::path& path, std::string_view bytes) {
  auto tmp = write_temp_beside(path, bytes);
  if (!tmp) return std::unexpected(tmp.error());
  if (rename_file(*tmp, path) != 0) {
    int e = errno;
    ::unlink(tmp->c_str());
    return fail(errno_text("rename", path, e));
  }
  // The rename lasts only once the folder is on the disk.
  fs::path dir = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  if (int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir_fd >= 0) {
    (void)::fsync(dir_fd);
    ::close(dir_fd);
  }
  return {};
}

}  // namespace orlu::platform
