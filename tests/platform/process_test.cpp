#include "platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <thread>

#include "base/files.h"
#include "test_support.h"

namespace orlu::platform {
namespace {

namespace fs = std::filesystem;

// Waits until the child has been reaped by its waiting thread.
bool reaped(int pid) {
  for (int i = 0; i < 500; ++i) {
    if (::kill(pid, 0) < 0 && errno == ESRCH) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(Process, ChildGetsItsArgumentsNoStandardStreamsAndIsReaped) {
  orlu::testing::TempDir dir;
  fs::path out = dir.path() / "out.txt";
  int leaked = ::open("/dev/null", O_RDONLY);  // no close-on-exec: must not reach the child
  // $0 is the output file; the shell's own descriptors are read from /proc
  // while a command substitution holds one more (its pipe).
  auto pid = spawn_detached("/bin/sh", {"sh", "-c",
                                        "streams=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2); "
                                        "count=$(ls /proc/$$/fd | wc -l); "
                                        "printf '%s\\n%s\\n%s\\n' \"$1\" \"$streams\" \"$count\" > \"$0.tmp\" && "
                                        "mv \"$0.tmp\" \"$0\"",
                                        out.string(), "--psi-pos=5"});
  ::close(leaked);
  ASSERT_TRUE(pid) << pid.error().message;
  ASSERT_TRUE(reaped(*pid));
  auto text = orlu::read_file(out);
  ASSERT_TRUE(text);
  // Only 0, 1, 2 and the substitution's pipe: no inherited descriptors.
  EXPECT_EQ(*text, "--psi-pos=5\n/dev/null\n/dev/null\n/dev/null\n4\n");
}

TEST(Process, StartFailureIsReported) {
  auto pid = spawn_detached("/nonexistent/program", {"program"});
  ASSERT_FALSE(pid);
  EXPECT_NE(pid.error().message.find("/nonexistent/program"), std::string::npos);
}

TEST(Process, SelfProgramIsThisExecutable) {
  auto self = self_program();
  ASSERT_TRUE(self);
  EXPECT_EQ(self->exec_path, "/proc/self/exe");
  EXPECT_EQ(fs::path(self->name).filename(), "orlu_tests");
}

}  // namespace
}  // namespace orlu::platform
