#pragma once
// The container of a cloud backup: "VMBK", the version byte 1, a 16-byte
// salt, a 12-byte nonce, then the AES-256-GCM ciphertext and 16-byte tag of
// the gzip-compressed database (no additional data). The key is
// PBKDF2-HMAC-SHA256 over the pass phrase's bytes as given and the salt,
// 200,000 iterations. Salt and nonce are new for every container.
//
// Writing runs bkGzip then bkEncrypt; reading bkDecrypt then bkGunzip (or
// bkGunzipEach, which hands the data on in pieces instead of holding it
// whole). Byte arrays are held in std::string. The pass
// phrase is used only to derive the key and is never kept.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace orlu::cloud {

inline constexpr std::string_view kBackupMagic = "VMBK";
inline constexpr unsigned char kBackupVersion = 1;
inline constexpr std::size_t kBackupSaltSize = 16;
inline constexpr std::size_t kBackupNonceSize = 12;
inline constexpr std::size_t kBackupTagSize = 16;
inline constexpr std::size_t kBackupHeaderSize = 4 + 1 + kBackupSaltSize + kBackupNonceSize;  // 33
inline constexpr int kBackupKeyIterations = 200'000;

// The failures of reading, tested in this order.
inline constexpr const char* kBackupCorrupt = "备份文件已损坏或格式不正确";
inline constexpr const char* kBackupNotOurs = "非Orlu备份文件";
// and "不支持的备份版本: " followed by the version byte in decimal ("不支持的备份版本: 2")
inline constexpr const char* kBackupCannotOpen = "解密失败：口令错误或数据已损坏";

// Gzip (RFC 1952) of `data` at the default level.
[[nodiscard]] Result<std::string> bkGzip(std::string_view data);
// The whole of a gzip stream; fails with zlib's text on data that is not
// gzip, ends early or is followed by anything.
[[nodiscard]] Result<std::string> bkGunzip(std::string_view compressed);
// The same stream handed to `piece` as it is decompressed, a piece of at
// most 64 KiB at a time; the first failure of `piece` ends it and is the
// answer.
[[nodiscard]] Status bkGunzipEach(std::string_view compressed, const std::function<Status(std::string_view)>& piece);

// Seals `compressed` under `pass_phrase` into a container.
[[nodiscard]] Result<std::string> bkEncrypt(std::string_view compressed, std::string_view pass_phrase);
// Opens a container: the compressed data, or one of the four failures above.
[[nodiscard]] Result<std::string> bkDecrypt(std::string_view container, std::string_view pass_phrase);

}  // namespace orlu::cloud
