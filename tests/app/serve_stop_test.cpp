// Stopping the browser transport: the open sealed book is sealed back when a
// stop is asked for, and the tills it started end with it at once, however
// much they logged.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/data_dir.h"
#include "base/files.h"
#include "base/hex.h"
#include "books/book_lifecycle.h"
#include "books/clean_close.h"
#include "books/current_book.h"
#include "books/sealed_file.h"
#include "books/tenant_registry.h"
#include "db/database.h"
#include "support/book_registry_fixture.h"
#include "support/password_costs.h"
#include "support/serve_process.h"

namespace orlu {
namespace {

namespace fs = std::filesystem;
using orlu::testing::BookRegistryTest;
using orlu::testing::ServeProcess;

// The serve seals and opens under the program's own costs.
class ServeStopTest : public BookRegistryTest {
  testing::ProgramPasswordCosts costs_;
};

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

// The processes whose parent is `pid`.
std::vector<int> children_of(int pid) {
  std::vector<int> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    auto stat = read_file(entry.path() / "stat");
    if (!stat) continue;  // ended while we looked
    auto close = stat->rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat->substr(close + 2));
    std::string state;
    int parent = 0;
    if (rest >> state >> parent && parent == pid) found.push_back(std::stoi(name));
  }
  return found;
}

bool gone(int pid) {
  // Ended, or ended and not yet reaped.
  auto stat = read_file(fs::path("/proc") / std::to_string(pid) / "stat");
  if (!stat) return true;
  auto close = stat->rfind(')');
  return close != std::string::npos && stat->compare(close + 2, 1, "Z") == 0;
}

TEST_F(ServeStopTest, ATillThatLogsMegabytesKeepsAnsweringAndStopsWithItsServe) {
  const fs::path data = startup_data_dir();
  PsiResult made = books::PsiCreateTenant(data, {"收银日志", ""});
  ASSERT_TRUE(made.success) << made.message;
  const std::int64_t id = made.data["id"].get<std::int64_t>();

  ServeProcess serve(tmp_dir(), {"--test-ops"});
  ASSERT_TRUE(serve.ready());
  // No till for a book the registry lacks, and no process started for it.
  Json unknown = serve.call("PsiOpenPosWindow", Json::array({id + 100}));
  EXPECT_EQ(unknown, Json::parse(R"({"success":false,"message":"账套不存在"})"));
  EXPECT_EQ(children_of(serve.pid()), std::vector<int>{});

  Json opened = serve.call("PsiOpenPosWindow", Json::array({id}));
  ASSERT_EQ(opened.value("success", false), true) << opened.dump();
  std::smatch m;
  const std::string url = opened["data"].value("url", "");
  ASSERT_TRUE(std::regex_search(url, m, std::regex(R"(127\.0\.0\.1:(\d+)/\?token=([0-9a-f]+))"))) << url;
  const int till_port = std::stoi(m[1]);
  const std::string till_token = m[2];
  const std::vector<int> tills = children_of(serve.pid());
  ASSERT_EQ(tills.size(), 1u);

  // Far more log than a pipe holds; every call after it still answers.
  const std::string line(250, 'x');
  for (int round = 0; round < 4; ++round) {
    Json logged = ServeProcess::call_at(till_port, till_token, "DiagLog", Json::array({line, 2000}), 20);
    ASSERT_EQ(logged, Json(2000)) << "round " << round;
  }
  Json book = ServeProcess::call_at(till_port, till_token, "PsiOpenTenant", Json::array({id, ""}), 20);
  EXPECT_EQ(book.value("message", ""), "账套已打开") << book.dump();
  Json listed = ServeProcess::call_at(till_port, till_token, "PsiListTenants", Json::array(), 20);
  EXPECT_EQ(listed.value("success", false), true) << listed.dump();

  // The serve's stop ends the till as a till is ended: it closes its book
  // cleanly (a till killed at the time limit leaves no clean-close record).
  serve.terminate();
  int status = serve.stop_wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(gone(tills[0]));
  EXPECT_TRUE(fs::exists(books::clean_close_record_path(books::psiTenantsDir(data), id)));
}

}  // namespace
}  // namespace orlu
