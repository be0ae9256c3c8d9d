#pragma once
// Child processes for tests that need a second process or a real crash.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace orlu::testing {

// The value of an environment variable, empty when it is not set: how a
// child process reads what its parent test gave it.
inline std::string env_text(const char* name) {
  const char* v = std::getenv(name);
  return v == nullptr ? std::string() : std::string(v);
}

// Waits up to a minute for `done`, looking every few milliseconds.
template <class F>
inline bool wait_until(F done) {
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < give_up) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// This test program started again as a child process that runs the one test
// `test_name` with the extra environment `env_extra` (standard output and
// error go to /dev/null); killed when the object goes away.
class Child {
 public:
  Child(const std::string& test_name, const std::vector<std::string>& env_extra) {
    std::vector<std::string> args = {"/proc/self/exe", "--gtest_filter=" + test_name};
    std::vector<std::string> vars;
    for (char** e = environ; *e != nullptr; ++e) vars.emplace_back(*e);
    vars.insert(vars.end(), env_extra.begin(), env_extra.end());
    std::vector<char*> argv;
    std::vector<char*> envp;
    for (auto& a : args) argv.push_back(a.data());
    for (auto& e : vars) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() { kill_now(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }
  // Waits for the child to end; its wait status.
  int wait() {
    if (pid_ <= 0) return status_;
    ::waitpid(pid_, &status_, 0);
    pid_ = -1;
    return status_;
  }
  bool killed() { return WIFSIGNALED(wait()) && WTERMSIG(status_) == SIGKILL; }
  // Kills the child at once and waits for it to end.
  void kill_now() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    (void)wait();
  }

 private:
  pid_t pid_ = -1;
  int status_ = 0;
};

// One step of an operation at which a child process kills itself (the
// parameter of the crash tests), and its test name "op_step" ("-" as "_").
struct KillCase {
  const char* op;
  const char* step;
};
inline std::string kill_case_name(const KillCase& c) {
  std::string name = std::string(c.op) + "_" + c.step;
  for (char& ch : name) {
    if (ch == '-') ch = '_';
  }
  return name;
}
// The step that the child reaches only after answering.
inline bool kills_after_answer(const KillCase& c) { return std::string_view(c.step) == "never"; }

}  // namespace orlu::testing
