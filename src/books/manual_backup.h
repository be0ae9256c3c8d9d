#pragma once
// Manual backups of the open account book, restoring it from a backup and
// registering a backup as a new book. Each operation asks for its file
// through the window's dialogs and answers a typed result; the interface's
// answers, with their success texts, are made where the operations are bound.
// `data_dir` is the data folder; `dialogs` may be null before the window is
// ready (the answer is then a dialog error).
#include <filesystem>
#include <string>

#include "base/clock.h"
#include "base/error.h"
#include "books/tenant_registry.h"
#include "platform/shell.h"

namespace orlu::books {

// Saves a consistent snapshot of the open book where the user chooses,
// sealed under the book's key for a sealed book, so that it holds every
// change committed so far; answers the chosen path. The book stays open.
// Failures: "请先打开账套", "当前账套信息不存在", "已取消", "对话框错误: "
// with the dialog's own text ("窗口尚未就绪" without dialogs), and "备份失败: "
// with the reason the copy could not be written.
[[nodiscard]] Result<std::filesystem::path> backup_book(const std::filesystem::path& data_dir,
                                                        platform::Dialogs* dialogs);

// Replaces the open book by a backup the user chooses and opens it again
// without a password. The chosen file must be a book database of this
// program (for a sealed book: unseal under the open book's key) before the
// book is touched; the stored file is then replaced in one rename. Failures:
// as the backup's, "恢复失败: " with the reason the file was refused or could
// not replace the book, and "恢复后打开失败: " with the opening's own text (no
// book open; a sealed book asks for its password).
[[nodiscard]] Status restore_book(const std::filesystem::path& data_dir, platform::Dialogs* dialogs);

// Registers a backup the user chooses as a new book, not opened, and answers
// its registry entry. Failures: "已取消", "对话框错误: " with the dialog's own
// text, "所选文件无效", kNotRestorable, "还原失败: " with the reason the file
// could not be copied in or given a number, and "保存配置失败: " with the
// registry's write error.
[[nodiscard]] Result<PsiTenantMeta> restore_as_new_book(const std::filesystem::path& data_dir,
                                                        platform::Dialogs* dialogs);

// The refusal of restore_as_new_book for a file that does not open as a
// book database, a sealed backup among them.
inline constexpr const char* kNotRestorable =
    "还原失败: 所选文件不是可打开的账套数据库（加密账套的备份只能在原账套中恢复）";

// The name offered for a manual backup: "<book name>_备份_YYYYMMDD_HHMMSS.db".
std::string backup_file_name(const std::string& book_name, SystemTime t);

// The name of a book restored from a file without a company name: the file's
// base name without its extension, cut to 20 bytes, and "(还原)".
std::string restored_book_name(const std::filesystem::path& file);

}  // namespace orlu::books
