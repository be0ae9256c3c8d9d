#pragma once
// The sealed form of a claimed book's file: a 12-byte nonce, the AES-256-GCM
// ciphertext of the whole plain file (no additional data) and the 16-byte
// tag; n plain bytes give n + 28 sealed bytes. The key is PBKDF2-HMAC-SHA256
// over the book password and the book's 32-byte salt, 100,000 iterations.
// Files are read, sealed, unsealed and written in pieces of 1 MiB, so memory
// stays small whatever the size of the book.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace orlu::books {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t kSaltSize = 32;
inline constexpr std::size_t kKeySize = 32;
inline constexpr std::size_t kNonceSize = 12;
inline constexpr std::size_t kTagSize = 16;
inline constexpr int kKeyIterations = 100'000;

// 32 bytes from the cryptographic random source; failure: "生成盐值失败: "
// with OpenSSL's error text.
[[nodiscard]] Result<Bytes> generateSalt();

// The sealing key of a book password and salt.
Bytes derive_book_key(std::string_view password, std::span<const std::uint8_t> salt);
// The iterations of every key derived from now on in this process:
// kKeyIterations unless a test chose fewer for the books it seals and opens
// itself. A file sealed under one count opens only under the same count.
void set_key_iterations_for_tests(int iterations);

// Seals `source` into `target` (which may be the same file): the sealed bytes
// go to "<target>.tmp" (0600, flushed to the disk) which then replaces the
// target, so the target is never half written.
[[nodiscard]] Status encryptDBFile(const std::filesystem::path& source, const std::filesystem::path& target,
                                   std::span<const std::uint8_t> key);

// Unseals `source` into `target` with permission bits 0600. A different
// target is written directly; the same file is replaced through
// "<target>.tmp" like sealing does. The tag is checked after the last piece:
// on any failure (a wrong key or a changed byte among them) the written file
// is removed, so that no unverified plain byte is ever taken as the book.
[[nodiscard]] Status decryptDBFile(const std::filesystem::path& source, const std::filesystem::path& target,
                                   std::span<const std::uint8_t> key);

// Whether a failure of decryptDBFile means that the key does not open the
// file (or the file is damaged or too short), rather than that it could not
// be read or the plain copy could not be written: such a failure, and no
// other of sealing or unsealing, is of kind invalid_input.
bool is_wrong_key_failure(const Error& e);

// Seals a sealed file again in place under `new_key`, piece by piece through
// "<path>.tmp", which replaces the file only when the old tag matched.
[[nodiscard]] Status reseal_db_file(const std::filesystem::path& path, std::span<const std::uint8_t> old_key,
                                    std::span<const std::uint8_t> new_key);

}  // namespace orlu::books
