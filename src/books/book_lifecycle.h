#pragma once
// Creating, listing, opening, closing, renaming and deleting account books.
// Each operation answers a typed result whose refusals carry their own texts;
// the interface's answers, with their success texts, are made where the
// operations are bound. `data_dir` is the data folder (App::dataDirPath()).
//
// Opening brings the book up to date before it is published and then starts
// the task set by set_after_open_task. A sealed book is worked on as a decrypted
// copy in the temporary folder ("psi_dec_*.db", 0600) while its stored file
// stays locked against other processes; closing seals the copy back.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "books/book_lock.h"
#include "books/sealed_file.h"
#include "books/tenant_registry.h"

namespace orlu::books {

struct PsiCreateTenantReq {
  std::string company_name;
  std::string industry_type;
};
ORLU_JSON_FIELDS(PsiCreateTenantReq, company_name, industry_type)

// A new book: its display name, its industry as the entry records it (the
// database is made for "general" when empty) and the demo-book mark.
struct NewBook {
  std::string name;
  std::string industry_type;
  bool is_trial = false;
};
// Makes the book's file at the next free number and appends its entry to the
// registry; the book is not opened. Failures: the registry's reading,
// "创建数据库失败: " with the reason no file could be claimed or made (a
// new file is removed again), "保存配置失败: " with the registry's write
// error.
[[nodiscard]] Result<PsiTenantMeta> create_book(const std::filesystem::path& data_dir, const NewBook& book);

// The registry's books, each with `missing` for an absent file, and the
// account signed in now (0 when none).
struct BookListing {
  std::vector<PsiTenantMeta> tenants;
  std::int64_t current_account_id = 0;
};
ORLU_JSON_FIELDS(BookListing, tenants, current_account_id)
[[nodiscard]] Result<BookListing> list_books(const std::filesystem::path& data_dir);

// create_book for the interface's request: "公司名称不能为空" (invalid_input)
// without a name; the industry "general" when none is given. The book is not
// opened. A file already at the new book's path is never touched: the book
// takes the next free number.
[[nodiscard]] Result<PsiTenantMeta> create_named_book(const std::filesystem::path& data_dir,
                                                      const PsiCreateTenantReq& req);

// Why an opening failed; for a book claimed by an account that cannot be
// confirmed here, the owner's nickname too.
struct OpenFailure {
  Error error;
  std::optional<std::string> claimed_by;
};
using OpenOutcome = std::expected<PsiTenantMeta, OpenFailure>;
// Opens book `id` and answers its entry. `password` opens a sealed book;
// others ignore it.
[[nodiscard]] OpenOutcome open_book(const std::filesystem::path& data_dir, std::int64_t id,
                                    const std::string& password);
// open_book for a sealed book whose key is already known (it was open a
// moment ago): the key stands in for the password. A plain book ignores it.
[[nodiscard]] OpenOutcome open_book_with_key(const std::filesystem::path& data_dir, std::int64_t id, const Bytes& key);
// The text a user reads of a failed opening.
std::string opening_failure_text(const OpenFailure& failure);

// The open book's entry; "未打开账套" (refused) when none is open.
[[nodiscard]] Result<PsiTenantMeta> current_book_entry(const std::filesystem::path& data_dir);

// A renamed book's entry; `changed` is false when the name stayed the same.
struct RenamedBook {
  PsiTenantMeta entry;
  bool changed = false;
};
// The open book is closed and opened again from its new file; another file
// already under the new name is never overwritten (the rename is refused, of
// kind conflict, and the book stays open).
[[nodiscard]] Result<RenamedBook> rename_book(const std::filesystem::path& data_dir, std::int64_t id,
                                              const std::string& new_name);

// Deletes book `id`, its file and working copy; the open book is closed first
// when it is this one.
[[nodiscard]] Status delete_book(const std::filesystem::path& data_dir, std::int64_t id);

// Opens the book file `path` again after it moved or changed and publishes it
// as book `id`, without migrations: a plain file when `key` is empty, else a
// sealed file decrypted into a new working copy. On failure no book is open.
[[nodiscard]] Status reopen_book_file(std::int64_t id, const std::filesystem::path& path,
                                      const std::optional<Bytes>& key);

// Creates the empty file of a new book in the books folder `dir` at the
// first number from `first_id` on that the registry does not list and whose
// file ("<number, three digits at least>_<cleaned name>.db", 001_华东.db)
// does not exist yet; answers the number and
// the path. A file that is already there is left alone. The caller holds
// psiLockConfig from the reading of `cfg` to register_new_book.
[[nodiscard]] Result<std::pair<std::int64_t, std::filesystem::path>> claim_new_book_file(
    const PsiTenantsConfig& cfg, const std::filesystem::path& dir, std::int64_t first_id, const std::string& name);
// Appends the entry of a new book, whose file `path` was claimed with the
// number `id`, to the registry `cfg` and writes the registry. Failure:
// "保存配置失败: " with the registry's write error.
[[nodiscard]] Result<PsiTenantMeta> register_new_book(const std::filesystem::path& data_dir, PsiTenantsConfig& cfg,
                                                      std::int64_t id, const std::filesystem::path& path,
                                                      const NewBook& book);

// The background task started after every successful opening (set once at
// start-up; none by default).
void set_after_open_task(void (*task)());

// The answer of an opening when another process holds the book.
inline constexpr const char* kSealedBookInUse = kBookInUse;

}  // namespace orlu::books
