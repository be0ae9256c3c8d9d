#pragma once
// The browser transport program as a process of its own, for tests of what
// only a whole process shows (its stop, its memory). The including source
// names the program with ORLU_PSI_SERVE_BIN.
#include <fcntl.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "base/json.h"

extern char** environ;

namespace orlu::testing {

// The browser transport program running on the test's folders, its first
// line read for the address.
class ServeProcess {
 public:
  explicit ServeProcess(const std::filesystem::path& tmp, const std::vector<std::string>& options = {}) {
    int out[2];
    if (::pipe(out) != 0) return;
    std::vector<std::string> vars;
    for (char** e = environ; *e != nullptr; ++e) vars.emplace_back(*e);
    vars.push_back("TMPDIR=" + tmp.string());
    std::vector<char*> envp;
    for (auto& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string program = ORLU_PSI_SERVE_BIN;
    std::vector<std::string> args = options;
    std::vector<char*> argv = {program.data()};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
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
  pid_t pid() const { return pid_; }
  int port() const { return port_; }
  const std::string& token() const { return token_; }
  Json call(const std::string& name, const Json& args) { return call_at(port_, token_, name, args); }
  // A call to another serve of this program (a till), given its address.
  static Json call_at(int port, const std::string& token, const std::string& name, const Json& args,
                      int read_seconds = 60) {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(read_seconds, 0);
    auto res = c.Post(("/api/call/" + name).c_str(), {{"X-Psi-Token", token}}, to_text(args), "application/json");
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

}  // namespace orlu::testing
