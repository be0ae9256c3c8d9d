#pragma once
// A fresh "general" account book (with the built-in modules registered), made and brought up to date in a temporary
// folder and published as the open book (id 1) for one test; taken back and
// closed afterwards. Configuration folders point at temporary ones as well.
#include <cstdint>
#include <memory>
#include <string_view>

#include "db/database.h"
#include "test_support.h"

namespace orlu::testing {

class OpenBookTest : public ConfigFolderTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  db::Database& db() { return *db_; }
  const std::shared_ptr<db::Database>& db_handle() const { return db_; }

  // Runs one statement that must succeed; answers the new row id.
  std::int64_t exec(std::string_view sql, const db::Params& params = {});
  // The first column of the first row of a query that must yield one.
  db::Value scalar(std::string_view sql, const db::Params& params = {});

 private:
  std::shared_ptr<db::Database> db_;
};

}  // namespace orlu::testing
