#pragma once
// Claiming a book for the signed-in cloud account and releasing the claim.
// A claimed book carries an owner record (table `tenant_owner`, row 1) and
// its stored file is sealed under the book password's key; releasing makes it
// a plain file again.
//
// The stored file and the registry entry change together through the side
// file of book_file_change.h: the sealed (or unsealed) file is written beside
// the book, the registry is saved with it as the intent, and only then is the
// side file renamed over the book. A failure before the rename leaves the book
// as it was; a crash is finished by the next opening. Both operations refuse
// with kBookHeldElsewhere, before any request, while another process holds
// the book.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "base/error.h"
#include "base/json.h"
#include "books/tenant_registry.h"

namespace orlu::books {

// Row 1 of a book file's `tenant_owner`.
struct EmbeddedOwner {
  std::int64_t account_id = 0;
  std::string nickname;
  std::string phone;
};

// The owner record of a plain book file; any failure (no file, a sealed or
// unreadable file, no table, no row) gives 0 and empty texts.
EmbeddedOwner readEmbeddedOwner(const std::filesystem::path& book_file);
// Writes row 1 of the owner record, creating the table when missing. The
// file's log is folded in first and the file left with the rollback journal,
// so that it is whole on its own; a file whose journal cannot be switched is
// refused.
[[nodiscard]] Status writeEmbeddedOwner(const std::filesystem::path& book_file, std::int64_t account_id,
                                        const std::string& nickname, const std::string& phone,
                                        const std::string& claimed_at);
// Clears row 1 of the owner record (account 0, empty texts).
[[nodiscard]] Status clearEmbeddedOwner(const std::filesystem::path& book_file);

// Why a claim failed; `need_password` when the book has no password yet.
struct ClaimFailure {
  Error error;
  bool need_password = false;
};
// The entry as claimed now, or none when the account owns the book already.
using ClaimOutcome = std::expected<std::optional<PsiTenantMeta>, ClaimFailure>;
// Claims book `id` for the signed-in account and seals its file under the
// book password `password`.
[[nodiscard]] ClaimOutcome claim_book(const std::filesystem::path& data_dir, std::int64_t id,
                                      const std::string& password);

// Releases the claim of book `id` and makes its file plain again.
// `password` is needed only for a sealed book.
[[nodiscard]] Status release_book_claim(const std::filesystem::path& data_dir, std::int64_t id,
                                        const std::string& password);

// The signed-in account: {account_id, nickname, phone}, or {account_id: 0}
// when none is signed in.
struct CurrentAccount {
  std::int64_t account_id = 0;
  std::string nickname;
  std::string phone;
  bool signed_in = false;
};
void to_json(Json& j, const CurrentAccount& a);
// Never fails.
[[nodiscard]] Result<CurrentAccount> current_account();

}  // namespace orlu::books
