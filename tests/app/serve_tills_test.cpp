// The tills of the browser version: one per book, handed out by address,
// started again once ended, and never left running without their owner.
#include "app/serve_tills.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "base/files.h"
#include "support/child_process.h"
#include "test_support.h"

namespace orlu {
namespace {

namespace fs = std::filesystem;
using orlu::testing::wait_until;

bool gone(int pid) { return ::kill(pid, 0) < 0 && errno == ESRCH; }

// A stand-in till: a shell that notes its pid and arguments, prints the
// address line of book $1's option and then does what `rest` says.
ServeTills stand_in(const fs::path& dir, const std::string& rest,
                    std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  std::string script = "echo $$ >> \"" + (dir / "pids").string() + "\"; echo \"$*\" >> \"" + (dir / "args").string() +
                       "\"; echo 'starting'; " + rest;
  return ServeTills("/bin/sh", {"sh", "-c", script, "till"}, limit);
}

const std::string kPrintAndWaitForInput =
    "echo \"orlu-psi-serve: open http://127.0.0.1:4${1#--psi-pos=}/?token=ab\"; exec cat > /dev/null";

std::vector<int> pids_in(const fs::path& dir) {
  std::vector<int> pids;
  auto text = read_file(dir / "pids");
  if (!text) return pids;
  std::size_t at = 0;
  while (at < text->size()) {
    auto end = text->find('\n', at);
    pids.push_back(std::stoi(text->substr(at, end - at)));
    at = end == std::string::npos ? text->size() : end + 1;
  }
  return pids;
}

TEST(ServeTills, OneTillPerBookAtItsAddressWithTheTillOptions) {
  orlu::testing::TempDir dir;
  {
    ServeTills tills = stand_in(dir.path(), kPrintAndWaitForInput);
    auto first = tills.open(7);
    ASSERT_TRUE(first) << first.error().message;
    EXPECT_EQ(*first, "http://127.0.0.1:47/?token=ab");
    // Asking again hands out the running till rather than starting another.
    EXPECT_EQ(tills.open(7).value_or(""), *first);
    EXPECT_EQ(tills.open(12).value_or(""), "http://127.0.0.1:412/?token=ab");
    EXPECT_EQ(tills.running(), 2u);
    EXPECT_EQ(pids_in(dir.path()).size(), 2u);
    EXPECT_EQ(read_file(dir.path() / "args").value_or(""),
              "--psi-pos=7 --port=0 --stop-with-input\n--psi-pos=12 --port=0 --stop-with-input\n");
  }
  // Ended with their owner.
  for (int pid : pids_in(dir.path())) EXPECT_TRUE(gone(pid)) << pid;
}

TEST(ServeTills, AnEndedTillIsStartedAgain) {
  orlu::testing::TempDir dir;
  ServeTills tills = stand_in(dir.path(), kPrintAndWaitForInput);
  ASSERT_TRUE(tills.open(3));
  int first = pids_in(dir.path()).at(0);
  ::kill(first, SIGTERM);
  ASSERT_TRUE(wait_until([&] { return tills.running() == 0; }));
  ASSERT_TRUE(tills.open(3));
  EXPECT_EQ(pids_in(dir.path()).size(), 2u);
  EXPECT_EQ(tills.running(), 1u);
}

TEST(ServeTills, ATillThatGivesNoAddressIsRefusedAndLeftNowhere) {
  struct Case {
    std::string rest;
    std::string message;
    std::chrono::milliseconds start_limit;
  };
  // A till that ends by itself is waited for as long as a busy machine needs
  // to start and end it; only the one that never answers meets the limit.
  for (const Case& c :
       {Case{"exit 3", "收银进程已退出", std::chrono::seconds(30)},
        Case{"echo 'orlu-psi-serve: open http://example.com/'; exit 0", "收银进程已退出", std::chrono::seconds(30)},
        Case{"exec sleep 60", "启动超时", std::chrono::milliseconds(300)}}) {
    orlu::testing::TempDir dir;
    ServeTills tills = stand_in(dir.path(), c.rest, c.start_limit);
    auto got = tills.open(1);
    ASSERT_FALSE(got) << c.rest;
    EXPECT_EQ(got.error().message, c.message) << c.rest;
    EXPECT_EQ(tills.running(), 0u);
    for (int pid : pids_in(dir.path())) EXPECT_TRUE(gone(pid)) << c.rest;
  }
}

TEST(ServeTills, AddressLine) {
  EXPECT_EQ(serve_address_of_line("orlu-psi-serve: open http://127.0.0.1:5000/?token=0f\r"),
            "http://127.0.0.1:5000/?token=0f");
  EXPECT_EQ(serve_address_of_line("orlu-psi-serve: open https://127.0.0.1:5000/"), "");
  EXPECT_EQ(serve_address_of_line("orlu-psi-serve: open http://127.0.0.1.evil:5000/"), "");
  EXPECT_EQ(serve_address_of_line("[log] orlu-psi-serve: open http://127.0.0.1:5000/"), "");
}

}  // namespace
}  // namespace orlu
