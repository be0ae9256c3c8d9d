/*
 * Sets up a fuzz run's own temporary data folder, points the configuration, temporary and runtime
 * folders and the cloud address into or near it, then creates and opens one book there, optionally
 * filling sample data. Every setup step goes through need, so the first failure prints its reason
 * and ends the process. check_book and check_book_every then let targets confirm after inputs that
 * whatever book is open still passes SQLite's integrity check.
 */
#include "fuzz_book.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "books/book_lifecycle.h"
#include "books/current_book.h"
#include "core/sample_data/sample_data.h"
#include "db/database.h"
#include "fuzz_target.h"

namespace orlu::fuzz {

namespace fs = std::filesystem;

namespace {

// Setup failures end the process with exit status 2, unlike the abort that ORLU_FUZZ_CHECK uses
// for a violated property.
void need(bool ok, const std::string& what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz book: %s\n", what.c_str());
  std::exit(2);
}

}  // namespace

fs::path open_fuzz_book(const std::string& name, bool sample_data) {
  // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable buffer and
  // afterwards holds the folder actually created.
  std::string pattern = (fs::temp_directory_path() / ("orlu-fuzz-" + name + "-XXXXXX")).string();
  need(::mkdtemp(pattern.data()) != nullptr, "cannot make a temporary folder");
  const fs::path root = pattern;
  for (const char* sub : {"config", "tmp", "run", "data"}) fs::create_directories(root / sub);
  ::setenv("APPDATA", (root / "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (root / "config").c_str(), 1);
  ::setenv("TMPDIR", (root / "tmp").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
  ::setenv("VELMORA_AUTH_URL", "http://127.0.0.1:9", 1);
  const fs::path data = root / "data";
  PsiResult made = books::PsiCreateTenant(data, {"模糊测试", ""});
  need(made.success, "create: " + made.message);
  // The new book's id is read from the create answer's data, falling back to 0 when no "id" is
  // present.
  PsiResult opened = books::PsiOpenTenant(data, made.data.value("id", std::int64_t{0}), "");
  need(opened.success, "open: " + opened.message);
  if (sample_data) {
    // Only success is checked; the generated data itself is not inspected.
    auto sample = core::generate_test_data(true);
    need(sample.has_value(), "sample data: " + (sample ? std::string() : user_text(sample.error())));
  }
  std::fprintf(stderr, "fuzz book in %s\n", root.c_str());
  return data;
}

void check_book() {
  auto db = books::current_book_ref().db;
  // A target may close the book or open another; what is open must be whole.
  if (!db) return;
  // A closed book makes the query fail, so the error branch below must tell a close apart from
  // damage.
  auto check = db->QueryRow("PRAGMA integrity_check");
  if (!check) {
    // A book closed under us answers only that.
    ORLU_FUZZ_CHECK(check.error().message == db::kClosedMessage);
    return;
  }
  // The row must exist and its first column read exactly "ok"; any other text is a reported
  // problem.
  ORLU_FUZZ_CHECK(*check && (*check)->get_text(0) == "ok");
}

// The counter is one function-local static shared by every caller, and n must be nonzero; with n =
// 500 the check runs on calls 500, 1000 and so on.
void check_book_every(int n) {
  static int calls = 0;
  if (++calls % n == 0) check_book();
}

}  // namespace orlu::fuzz
