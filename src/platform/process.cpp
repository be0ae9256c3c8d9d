/*
 * Starts child processes with posix_spawn. A SpawnSetup holds the file actions and attributes for
 * one spawn, and default_signals and argv_of fill them in. Each spawn function then adds its own
 * descriptor plan before calling posix_spawn. spawn_detached hands its child to a detached waiting
 * thread, while spawn_piped returns the pipe ends and leaves the waiting to the caller.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include <fmt/format.h>

namespace orlu::platform {

namespace {

// Releases the spawn attributes and file actions on every path.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
};

// The child starts with no signal blocked and every signal at its default.
void default_signals(posix_spawnattr_t& attr) {
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  // Without these flags posix_spawn ignores the mask and the default set above, and the child
  // would keep whatever signals this process blocks or ignores.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

std::vector<char*> argv_of(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  return args;
}

}  // namespace

Result<SelfProgram> self_program() {
  std::string buf(4096, '\0');
  // readlink does not end the text with a null and answers its length, so buf is cut to n. The
  // exec path stays the /proc link itself, while name gets the path that link points to.
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
  if (n < 0) return fail(fmt::format("readlink /proc/self/exe: {}", std::strerror(errno)));
  buf.resize(static_cast<std::size_t>(n));
  return SelfProgram{"/proc/self/exe", buf};
}

Result<int> spawn_detached(const std::string& exec_path, const std::vector<std::string>& argv) {
  SpawnSetup s;
  posix_spawn_file_actions_addopen(&s.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&s.actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&s.actions, 1, 2);
  posix_spawn_file_actions_addclosefrom_np(&s.actions, 3);
  default_signals(s.attr);
  std::vector<char*> args = argv_of(argv);

  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, exec_path.c_str(), &s.actions, &s.attr, args.data(), environ);
  if (rc != 0) return fail(fmt::format("{}: {}", exec_path, std::strerror(rc)));
  // The thread reaps the child when it ends and retries only when the wait is interrupted.
  // Detaching lets the thread outlive this call.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return static_cast<int>(pid);
}

Result<PipedChild> spawn_piped(const std::string& exec_path, const std::vector<std::string>& argv) {
  int in[2] = {-1, -1};
  int out[2] = {-1, -1};
  // O_CLOEXEC keeps all four ends out of any exec'd program; dup2 in the child clears the flag on
  // the copies at 0 and 1.
  if (::pipe2(in, O_CLOEXEC) != 0) return fail(fmt::format("pipe: {}", std::strerror(errno)));
  if (::pipe2(out, O_CLOEXEC) != 0) {
    int error = errno;
    ::close(in[0]);
    ::close(in[1]);
    return fail(fmt::format("pipe: {}", std::strerror(error)));
  }
  SpawnSetup s;
  posix_spawn_file_actions_adddup2(&s.actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&s.actions, out[1], 1);
  posix_spawn_file_actions_addclosefrom_np(&s.actions, 3);
  default_signals(s.attr);
  std::vector<char*> args = argv_of(argv);

  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, exec_path.c_str(), &s.actions, &s.attr, args.data(), environ);
  ::close(in[0]);
  ::close(out[1]);
  if (rc != 0) {
    ::close(in[1]);
    ::close(out[0]);
    return fail(fmt::format("{}: {}", exec_path, std::strerror(rc)));
  }
  return PipedChild{static_cast<int>(pid), in[1], out[0]};
}

}  // namespace orlu::platform
