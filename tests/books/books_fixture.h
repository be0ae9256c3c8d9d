#pragma once
// A fresh data folder and temporary folder per test, with helpers to make,
// seal and inspect books. The open book is closed after each test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "books/tenant_registry.h"
#include "test_support.h"

namespace orlu::books::testing {

class BooksTest : public orlu::testing::ConfigFolderTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  const std::filesystem::path& data_dir() const { return data_; }
  // The system temporary folder of this test (TMPDIR).
  const std::filesystem::path& tmp_dir() const { return tmp_; }

  // Creates a book and answers its entry.
  PsiTenantMeta create(const std::string& name, const std::string& industry = "");
  PsiTenantMeta entry(std::int64_t id);
  std::filesystem::path file_of(std::int64_t id);
  void save(const PsiTenantsConfig& cfg);
  // Seals a closed book's stored file under `password` and records it in the
  // registry as sealed, with the password's hash.
  void seal(std::int64_t id, const std::string& password);
  // The working copies "psi_dec_*.db" (and their journals) in the temporary folder.
  std::vector<std::filesystem::path> temp_files() const;
  // Runs one statement on the open book.
  void exec(const std::string& sql);
  // The text of the first column of the first row, on the open book.
  std::string query_text(const std::string& sql);

 private:
  std::filesystem::path data_;
  std::filesystem::path tmp_;
  std::string old_tmpdir_;
  bool had_tmpdir_ = false;
};

}  // namespace orlu::books::testing
