#pragma once
// Changing a book's stored file together with its registry entry so that a
// crash at any point loses neither: re-keying or unsealing for a password
// change, and sealing or unsealing when a book is claimed or released.
//
// The new stored file is written whole beside the old one (the side file,
// "<stored>.next") and flushed; the registry is saved with the intent (the
// side file and the entry that goes with it); the side file is renamed over
// the stored file; the registry is saved with the new entry and without the
// intent. An interrupted change is finished by finish_book_file_change,
// which every opening and the start of the program run: with the intent
// recorded the change is completed, without it a side file is dropped. So at
// every moment either the old entry with the old file or the new entry with
// the new file is what the next opening finds.
#include <cstdint>
#include <filesystem>

#include "base/error.h"
#include "books/tenant_registry.h"

namespace orlu::books {

// The side file of a stored file.
std::filesystem::path side_file_path(const std::filesystem::path& stored);

// Puts the side file of book `id` (complete and flushed) in place of its
// stored file and `next` in place of its registry entry, as above. The
// caller holds the book exclusively. On failure the old file and entry stay
// and the side file is removed; only when the rename failed and the intent
// could not be taken back out of the registry either, the side file and the
// intent stay, so that the next opening finishes the change in the
// direction the registry gives (book_file_change_pending then answers true).
// Failures: the registry's, "保存配置失败: " with the registry's write error,
// "替换文件失败: " with the rename's error.
[[nodiscard]] Status replace_book_file(const std::filesystem::path& data_dir, std::int64_t id,
                                       const PsiTenantMeta& next);

// Whether the registry records an unfinished change of book `id`.
bool book_file_change_pending(const std::filesystem::path& data_dir, std::int64_t id);

// The entry as it stands once a recorded change is finished: the recorded
// target entry, or `entry` itself when none is recorded.
PsiTenantMeta entry_after_change(const PsiTenantMeta& entry);

// Finishes an interrupted change of book `id`, or removes a side file that no
// recorded intent names. The caller holds the book exclusively. A side file
// this process's open book is sealed back into is left for after its close.
[[nodiscard]] Status finish_book_file_change(const std::filesystem::path& data_dir, std::int64_t id);

}  // namespace orlu::books
