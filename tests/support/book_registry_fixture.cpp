/*
 * Gives each test its own data folder and a private TMPDIR under the test root, and restores the
 * previous TMPDIR afterwards, or removes it if there was none. The helpers create books through
 * the registry, read their entries, and seal a book file with a password, updating its entry. They
 * also list decrypted temporary files left in tmp_, read one text value from the current book or
 * from a closed file, and build the environment for child processes. A child announces it is ready
 * by writing a non-empty ready file.
 */
#include "support/book_registry_fixture.h"

#include <cstdlib>

#include "app/wiring.h"
#include "base/files.h"
#include "base/hex.h"
#include "books/book_lifecycle.h"
#include "books/book_password.h"
#include "books/current_book.h"
#include "books/sealed_file.h"
#include "db/database.h"
#include "support/child_process.h"

namespace orlu::testing {

using namespace books;

namespace fs = std::filesystem;

void BookRegistryTest::SetUp() {
  FakeCloudTest::SetUp();
  wire_features();
  data_ = root() / "data";
  tmp_ = root() / "tmp";
  fs::create_directories(data_);
  fs::create_directories(tmp_);
  // The previous value is kept so that TearDown can put it back; a missing variable is remembered
  // as had_tmpdir_ false.
  if (const char* old = std::getenv("TMPDIR")) {
    had_tmpdir_ = true;
    old_tmpdir_ = old;
  }
  ::setenv("TMPDIR", tmp_.c_str(), 1);
}

void BookRegistryTest::TearDown() {
  (void)psiCloseCurrentDB();
  if (had_tmpdir_) {
    ::setenv("TMPDIR", old_tmpdir_.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  FakeCloudTest::TearDown();
}

std::string error_text(const OpenOutcome& opened) {
  // Empty on success; otherwise the failure in words.
  return opened ? std::string() : opening_failure_text(opened.error());
}

PsiTenantMeta BookRegistryTest::create(const std::string& name, const std::string& industry) {
  auto made = create_named_book(data_, {name, industry});
  EXPECT_TRUE(succeeded(made));
  // On failure an empty entry comes back after the expectation records the error.
  return made.value_or(PsiTenantMeta{});
}

PsiTenantMeta BookRegistryTest::entry(std::int64_t id) {
  auto cfg = psiLoadConfig(data_);
  EXPECT_TRUE(cfg) << cfg.error().message;
  const PsiTenantMeta* found = cfg->find(id);
  EXPECT_NE(found, nullptr) << id;
  return found != nullptr ? *found : PsiTenantMeta{};
}

fs::path BookRegistryTest::file_of(std::int64_t id) { return book_file_path(data_, entry(id)); }

void BookRegistryTest::save(const PsiTenantsConfig& cfg) { ASSERT_TRUE(psiSaveConfig(data_, cfg)); }

void BookRegistryTest::seal(std::int64_t id, const std::string& password) {
  auto cfg = psiLoadConfig(data_);
  ASSERT_TRUE(cfg);
  PsiTenantMeta* e = cfg->find(id);
  ASSERT_NE(e, nullptr);
  fs::path path = book_file_path(data_, *e);
  remove_journal_files(path);
  auto salt = generateSalt();
  ASSERT_TRUE(salt);
  // The file is encrypted in place, with a key derived from the password and a fresh salt; the
  // entry then records the password hash, the encrypted flag and the salt in hex.
  ASSERT_TRUE(encryptDBFile(path, path, derive_book_key(password, *salt)));
  auto hash = hash_book_password(password);
  ASSERT_TRUE(hash);
  e->password_hash = *hash;
  e->encrypted = true;
  e->enc_salt = hex_encode(*salt);
  save(*cfg);
}

std::vector<fs::path> BookRegistryTest::temp_files() const {
  std::vector<fs::path> out;
  for (const auto& item : fs::directory_iterator(tmp_)) {
    // Only names starting with "psi_dec_" count; any other file in tmp_ is ignored.
    if (item.path().filename().string().starts_with("psi_dec_")) out.push_back(item.path());
  }
  return out;
}

void BookRegistryTest::exec(const std::string& sql) {
  auto db = psiGetDB();
  ASSERT_TRUE(db) << db.error().message;
  auto done = (*db)->Exec(sql);
  ASSERT_TRUE(done) << done.error().message;
}

namespace {

std::string first_text(db::Database& db, const std::string& sql) {
  auto row = db.QueryRow(sql);
  // Errors and missing rows come back as bracketed text, so they appear in a failed comparison
  // instead of aborting the test.
  if (!row) return "<" + row.error().message + ">";
  return *row ? (*row)->get_text(0) : "<no row>";
}

}  // namespace

std::string BookRegistryTest::query_text(const std::string& sql) {
  auto db = psiGetDB();
  if (!db) return "<" + db.error().message + ">";
  return first_text(**db, sql);
}

std::string BookRegistryTest::file_text(const fs::path& file, const std::string& sql) {
  auto db = db::Database::open_read_only(file.string());
  if (!db) return "<" + db.error().message + ">";
  std::string text = first_text(**db, sql);
  (*db)->close();
  return text;
}

std::vector<std::string> BookRegistryTest::child_env_of(const std::string& mode_var, const std::string& mode,
                                                        std::int64_t id, const std::string& password) const {
  // The child gets the mode, the ready-file path, the data folder, the book id and the password,
  // each as NAME=value.
  return {mode_var + "=" + mode, "ORLU_CHILD_READY=" + ready().string(), "ORLU_CHILD_DATA=" + data_.string(),
          "ORLU_CHILD_BOOK=" + std::to_string(id), "ORLU_CHILD_PASSWORD=" + password};
}

std::string BookRegistryTest::wait_ready() const {
  // A file that exists but is still empty does not count as ready; if the read fails, the answer
  // is empty text.
  EXPECT_TRUE(wait_until([&] { return fs::exists(ready()) && fs::file_size(ready()) > 0; }));
  return read_file(ready()).value_or("");
}

}  // namespace orlu::testing
