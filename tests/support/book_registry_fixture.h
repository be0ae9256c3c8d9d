#pragma once
// A fresh data folder with the book registry and a temporary folder (TMPDIR)
// per test, with the fake cloud service as the cloud address, and helpers to
// make, seal and inspect books through the registry. The open book is closed
// after each test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "books/book_lifecycle.h"
#include "books/tenant_registry.h"
#include "support/cloud_fixture.h"
#include "support/typed_result.h"

namespace orlu::testing {

// The text a user reads of a failed opening; "" when the book opened.
std::string error_text(const books::OpenOutcome& opened);

class BookRegistryTest : public FakeCloudTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  const std::filesystem::path& data_dir() const { return data_; }
  // The system temporary folder of this test (TMPDIR).
  const std::filesystem::path& tmp_dir() const { return tmp_; }

  // Creates a book and answers its entry.
  books::PsiTenantMeta create(const std::string& name, const std::string& industry = "");
  books::PsiTenantMeta entry(std::int64_t id);
  std::filesystem::path file_of(std::int64_t id);
  void save(const books::PsiTenantsConfig& cfg);
  // Seals a closed book's stored file under `password` and records it in the
  // registry as sealed, with the password's hash.
  void seal(std::int64_t id, const std::string& password);
  // The working copies "psi_dec_*.db" (and their journals) in the temporary folder.
  std::vector<std::filesystem::path> temp_files() const;
  // Runs one statement on the open book.
  void exec(const std::string& sql);
  // The text of the first column of the first row, on the open book.
  std::string query_text(const std::string& sql);
  // The same on a closed database file, opened read-only.
  static std::string file_text(const std::filesystem::path& file, const std::string& sql);

  // Child processes of the book tests: the environment that names the mode
  // ("<mode_var>=<mode>"), the file the child writes its answer to, the data
  // folder, the book and its password; and the answer, once written.
  std::vector<std::string> child_env_of(const std::string& mode_var, const std::string& mode, std::int64_t id,
                                        const std::string& password) const;
  std::filesystem::path ready() const { return root() / "ready"; }
  std::string wait_ready() const;

 private:
  std::filesystem::path data_;
  std::filesystem::path tmp_;
  std::string old_tmpdir_;
  bool had_tmpdir_ = false;
};

}  // namespace orlu::testing
