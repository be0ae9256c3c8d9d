#pragma once
// The two kinds of exchange of cloud backups that carry a whole container:
// the upload as a multipart form and the download of the raw bytes. Both go
// through the shared client with an overall limit of their own.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "cloud/cloud_client.h"

namespace orlu::cloud {

// The overall limit of an upload or download of a container.
inline constexpr std::chrono::milliseconds kBackupTransferTimeout{300'000};

inline constexpr std::string_view kBackupDownloadPrefix = "/api/backup/download/";
inline constexpr std::string_view kBackupRestorePrefix = "/api/backup/restore/";

// POST /api/backup/upload with the form "tenant_name", "remark" and the file
// part "file" named `file_name`; the reply's envelope whatever the status.
// Errors: a failed exchange (kNetworkFailure), a form that cannot be built,
// "解析响应失败: " and why for a reply that is no JSON object ("not a JSON
// object", "nesting too deep" or "invalid JSON").
[[nodiscard]] Result<apiResp> uploadBackup(std::string_view token, const std::string& tenant_name,
                                           const std::string& remark, const std::string& file_name,
                                           const std::string& container);

// The longest container a download or restore takes.
inline constexpr std::size_t kBackupMaxBytes = std::size_t{1} << 30;

// GET of the base address + `prefix` + the decimal id: on status 200 the
// whole body, at most kBackupMaxBytes. Otherwise the error is the message of
// the reply's envelope, or "下载失败 HTTP " and the status in decimal
// ("下载失败 HTTP 404") when the body is no envelope or its message is empty.
[[nodiscard]] Result<std::string> fetchBackupFile(std::string_view token, std::string_view prefix,
                                                  std::uint64_t backup_id);

// The same, the body of status 200 handed to `sink` piece by piece as it
// arrives instead of kept; false from `sink` ends the download, which fails.
[[nodiscard]] Status fetchBackupFileTo(std::string_view token, std::string_view prefix, std::uint64_t backup_id,
                                       std::function<bool(std::string_view)> sink);

}  // namespace orlu::cloud
