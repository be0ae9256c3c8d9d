#pragma once
// Bringing books back after a crash: an interrupted change of a stored file
// is finished (book_file_change.h), and the working copy of a sealed book
// whose process died is sealed back into its stored file and removed with
// its "-wal" and "-shm". Only books that no live process holds are touched.
#include <cstdint>
#include <filesystem>
#include <optional>

#include "base/error.h"
#include "books/sealed_file.h"

namespace orlu::books {

// The failure of recover_book when no key at hand opens the stored file, so
// that a working copy left over cannot be sealed back yet; the only failure
// of recover_book of kind invalid_input.
inline constexpr const char* kLeftCopyKeyMismatch = "无法重新加密遗留的工作副本: 密钥不符";

// Recovers book `id` when no other process holds it; `known_key` (from the
// password it is being opened with) is tried besides the recorded keys.
// A working copy that no key fits stays where it is, with its record.
[[nodiscard]] Status recover_book(const std::filesystem::path& data_dir, std::int64_t id,
                                  const std::optional<Bytes>& known_key = std::nullopt);

// At start-up: recovers every book, and removes the stale temporary files of
// this program's writes in the data folder's "psi" area.
void recover_books(const std::filesystem::path& data_dir);

}  // namespace orlu::books
