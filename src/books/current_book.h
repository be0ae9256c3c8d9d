#pragma once
// The process-wide open book: its database handle, id and industry, guarded
// by one mutex (a leaf lock). At most one book is open in the process.
// Callers take the handle and use it without the lock; a concurrent close
// makes their work fail with the database's own error, never crash.
#include <cstdint>
#include <memory>
#include <string>

#include "base/error.h"
#include "db/database.h"

namespace orlu::books {

inline constexpr const char* kNoBookOpen = "未打开账套，请先选择账套";

// The open book's database; fails with kNoBookOpen when none is open.
[[nodiscard]] Result<std::shared_ptr<db::Database>> psiGetDB();
// The open book's id, 0 when none.
std::int64_t psiCurrentTenantID();
// The open book's industry ("general" when it has none); kept after closing.
// Empty until the first book of the process has been opened.
std::string currentIndustry();

// The open book's database (null when none) and the current industry, read
// together under the book lock, so that a caller never pairs the industry of
// one book with the database of another.
struct BookContext {
  std::shared_ptr<db::Database> db;
  std::string industry;
};
BookContext currentBookContext();

// Publishes `db` as the open book. The caller has closed the previous one.
void publishCurrentBook(std::int64_t tenant_id, std::shared_ptr<db::Database> db);
void setCurrentIndustry(const std::string& industry_type);
// Takes the open book out of the process state and answers it (nullptr when
// none); the caller closes it.
std::shared_ptr<db::Database> takeCurrentBook();

// Forgets the industry, as if no book had been opened since start (tests only).
void resetCurrentIndustryForTests();

}  // namespace orlu::books
