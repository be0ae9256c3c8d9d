// Stopping the browser transport: the open sealed book is sealed back when a
// stop is asked for.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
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

extern char** environ;

namespace orlu {
namespace {

namespace fs = std::filesystem;
using orlu::testing::BookRegistryTest;

// The browser transport program running on the test's folders, its first
// line read for the address.
class ServeProcess {
 public:
  explicit ServeProcess(const fs::path& tmp) {
    int out[2];
    if (::pipe(out) != 0) return;
    std::vector<std::string> vars;
    for (char** e = environ; *e != nullptr; ++e) vars.emplace_back(*e);
    vars.push_back("TMPDIR=" + tmp.string());
    std::vector<char*> envp;
    for (auto& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string program = ORLU_PSI_SERVE_BIN;
    std::vector<char*> argv = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    FILE* in = ::fdopen(out[0], "r");
    // Lines until the address (the log echoes its own lines first).
    char line[4096];
    std::regex address(R"(open http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]+))");
    while (in != nullptr && std::fgets(line, sizeof line, in) != nullptr) {
      std::smatch m;
      std::string text = line;
      if (std::regex_search(text, m, address)) {
        port_ = std::stoi(m[1]);
        token_ = m[2];
        break;
      }
    }
    reader_ = in;
  }
  ~ServeProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      (void)stop_wait();
    }
    if (reader_ != nullptr) std::fclose(reader_);
  }
  ServeProcess(const ServeProcess&) = delete;
  ServeProcess& operator=(const ServeProcess&) = delete;

  bool ready() const { return pid_ > 0 && port_ > 0; }
  Json call(const std::string& name, const Json& args) {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(60, 0);
    auto res = c.Post(("/api/call/" + name).c_str(), {{"X-Psi-Token", token_}}, to_text(args), "application/json");
    if (!res || res->status != 200) return Json();
    return Json::parse(res->body, nullptr, false);
  }
  void terminate() { ::kill(pid_, SIGTERM); }
  int stop_wait() {
    int status = 0;
    if (pid_ > 0) ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string token_;
  FILE* reader_ = nullptr;
};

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
