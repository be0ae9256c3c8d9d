// Stopping the browser transport: the open sealed book is sealed back when a
// stop is asked for.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "base/data_dir.h"
#include "base/files.h"
#include "base/hex.h"
#include "books/book_lifecycle.h"
#include "books/current_book.h"
#include "books/sealed_file.h"
#include "books/tenant_registry.h"
#include "db/database.h"
#include "support/book_registry_fixture.h"
#include "support/serve_process.h"

namespace orlu {
namespace {

namespace fs = std::filesystem;
using orlu::testing::BookRegistryTest;
using orlu::testing::ServeProcess;

class ServeStopTest : public BookRegistryTest {};

TEST_F(ServeStopTest, AStopSealsTheOpenBookBackAndLeavesNoPlainCopy) {
  // The program's own data folder, as the transport will find it.
  const fs::path data = startup_data_dir();
  PsiResult made = books::PsiCreateTenant(data, {"停止", ""});
  ASSERT_TRUE(made.success) << made.message;
  const std::int64_t id = made.data["id"].get<std::int64_t>();
  auto cfg = *books::psiLoadConfig(data);
  const fs::path stored = books::book_file_path(data, *cfg.find(id));
  auto salt = books::generateSalt();
  ASSERT_TRUE(salt);
  const books::Bytes key = books::derive_book_key("pw123456", *salt);
  ASSERT_TRUE(books::encryptDBFile(stored, stored, key));
  cfg.find(id)->encrypted = true;
  cfg.find(id)->enc_salt = hex_encode(*salt);
  ASSERT_TRUE(books::psiSaveConfig(data, cfg));

  ServeProcess serve(tmp_dir());
  ASSERT_TRUE(serve.ready());
  Json opened = serve.call("PsiOpenTenant", Json::array({id, "pw123456"}));
  ASSERT_EQ(opened.value("message", ""), "账套已打开") << opened.dump();
  Json info = {{"company_name", "停止前写入"}};
  Json saved = serve.call("PsiSaveCompanyInfo", Json::array({info}));
  ASSERT_EQ(saved.value("message", ""), "企业信息已保存") << saved.dump();

  serve.terminate();
  int status = serve.stop_wait();
  // A clean exit: under ThreadSanitizer a report ends the program with
  // another status.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  const fs::path check = root() / "check.db";
  ASSERT_TRUE(books::decryptDBFile(stored, check, key));
  EXPECT_EQ(file_text(check, "SELECT company_name FROM tenant_info ORDER BY id LIMIT 1"), "停止前写入");
  EXPECT_TRUE(temp_files().empty());
}

}  // namespace
}  // namespace orlu
