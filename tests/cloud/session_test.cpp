#include "cloud/session.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

#include "base/files.h"
#include "cloud/auth.h"
#include "platform/user_secret.h"
#include "support/child_process.h"
#include "test_support.h"

namespace orlu::cloud {
namespace {

namespace fs = std::filesystem;

using SessionTest = orlu::testing::ConfigFolderTest;

std::string file_text() { return read_file(sessionFilePath()).value_or(""); }
Json file_json() { return Json::parse(file_text()); }

void write_raw(const std::string& text) { orlu::testing::write_text(sessionFilePath(), text); }

TEST_F(SessionTest, TheFileIsOwnerOnlyAndHoldsNoPlainToken) {
  EXPECT_EQ(sessionFilePath(), appdata() / "ORLU" / "psi_session.json");
  AuthUser user{42, "13800000000", "a@b.c", "", "", ""};
  ASSERT_TRUE(saveSessionFull("tok-plain-value", &user).has_value());

  struct stat st {};
  ASSERT_EQ(::stat(sessionFilePath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::string text = file_text();
  EXPECT_EQ(text.find("tok-plain-value"), std::string::npos);
  EXPECT_EQ(text.find('\n'), std::string::npos);  // compact
  Json j = file_json();
  EXPECT_TRUE(j["token"].get<std::string>().starts_with("psiseal1:"));
  EXPECT_EQ(j["last_user_id"], 42);
  EXPECT_EQ(j["last_nick"], "13800000000");  // no nick name: the phone
  EXPECT_FALSE(j.contains("member_id"));
  EXPECT_FALSE(j.contains("is_owner"));
  EXPECT_FALSE(j.contains("perms"));
  EXPECT_EQ(j["saved_at"].get<std::string>().size(), 19u);
  EXPECT_EQ(j["saved_at"].get<std::string>()[10], 'T');

  EXPECT_EQ(loadSessionLocal(), "tok-plain-value");
  EXPECT_EQ(loadSessionMeta().last_user_id, 42);
}

TEST_F(SessionTest, APlainTokenIsStillReadAndSealedOnTheNextWrite) {
  write_raw(R"({"token":"old-plain","last_user_id":7,"last_nick":"老店"})");
  EXPECT_EQ(loadSessionLocal(), "old-plain");
  ASSERT_TRUE(setSessionOwner().has_value());
  EXPECT_EQ(file_text().find("old-plain"), std::string::npos);
  savedSession s = loadSessionMeta();
  EXPECT_EQ(s.token, "old-plain");
  EXPECT_EQ(s.last_nick, "老店");
  EXPECT_TRUE(s.is_owner);
  EXPECT_EQ(s.perms, std::vector<std::string>{"*"});
  EXPECT_EQ(s.data_scope, "all");
}

TEST_F(SessionTest, BrokenFilesReadAsEmptyAndWrongTypesStayEmpty) {
  EXPECT_EQ(loadSessionLocal(), "");  // no file
  for (const char* text : {"", "not json", "[1,2]", "null"}) {
    write_raw(text);
    EXPECT_EQ(loadSessionLocal(), "") << text;
    EXPECT_EQ(loadSessionMeta().last_user_id, 0) << text;
  }
  write_raw(R"({"token":"t","last_user_id":"7","member_id":3,"perms":["a",5],"is_owner":1})");
  savedSession s = loadSessionMeta();
  EXPECT_EQ(s.token, "t");
  EXPECT_EQ(s.last_user_id, 0);
  EXPECT_EQ(s.member_id, 3);
  EXPECT_EQ(s.perms, (std::vector<std::string>{"a", ""}));
  EXPECT_FALSE(s.is_owner);
}

TEST_F(SessionTest, LoginSwitchesKeepOrResetTheMemberFields) {
  ASSERT_TRUE(saveSessionFull("t1", nullptr).has_value());
  ASSERT_TRUE(setSessionMember(9, "店员甲", false, {"sales.create"}, "").has_value());
  AuthUser boss{5, "139", "", "老板", "", ""};
  ASSERT_TRUE(saveSessionFull("t2", &boss).has_value());
  savedSession s = loadSessionMeta();
  EXPECT_EQ(s.token, "t2");
  EXPECT_EQ(s.member_id, 9);  // kept
  EXPECT_EQ(s.member_name, "店员甲");
  EXPECT_EQ(s.data_scope, "all");  // empty scope stored as "all"
  EXPECT_EQ(s.last_nick, "老板");

  ASSERT_TRUE(setSessionOwner().has_value());
  Json j = file_json();
  j.erase("token");
  j.erase("saved_at");
  EXPECT_EQ(
      j,
      (Json{{"last_user_id", 5}, {"last_nick", "老板"}, {"is_owner", true}, {"perms", {"*"}}, {"data_scope", "all"}}));

  clearSessionLocal();
  EXPECT_FALSE(fs::exists(sessionFilePath()));
  clearSessionLocal();  // harmless twice
}

TEST_F(SessionTest, ChangesForATokenLeaveANewerLoginAlone) {
  ASSERT_TRUE(saveSessionFull("newer", nullptr).has_value());
  AuthUser other{1, "1", "", "x", "", ""};
  auto r = update_session_if_token("older", [&](savedSession& s) { apply_full(s, "older", &other); });
  ASSERT_TRUE(r.has_value());
  EXPECT_FALSE(*r);
  clear_session_if_token("older");
  EXPECT_EQ(loadSessionLocal(), "newer");
  EXPECT_EQ(loadSessionMeta().last_user_id, 0);
  clear_session_if_token("newer");
  EXPECT_FALSE(fs::exists(sessionFilePath()));
}

TEST_F(SessionTest, ATokenSealedForAnotherUserReadsAsItsSealedText) {
  ASSERT_TRUE(saveSessionFull("mine", nullptr).has_value());
  std::string sealed = file_json()["token"];
  ::setenv("XDG_DATA_HOME", (root() / "someone-else").c_str(), 1);
  // It does not open here: the text is taken as a plain token, which the
  // service will refuse.
  EXPECT_EQ(loadSessionLocal(), sealed);
}

TEST_F(SessionTest, AFailedWriteLeavesTheFileAsItWas) {
  ASSERT_TRUE(saveSessionFull("kept", nullptr).has_value());
  std::string before = file_text();
  orlu::testing::write_text(root() / "file");
  ::setenv("XDG_DATA_HOME", (root() / "file").c_str(), 1);  // no key can be made: nothing may be written in clear
  EXPECT_FALSE(saveSessionFull("new-token", nullptr).has_value());
  EXPECT_EQ(file_text(), before);
}

TEST_F(SessionTest, ConcurrentWritersAndReadersSeeWholeRecords) {
  ASSERT_TRUE(saveSessionFull("t-start", nullptr).has_value());
  std::atomic<bool> done = false;
  std::atomic<int> torn = 0;
  std::thread reader([&] {
    while (!done) {
      if (!loadSessionLocal().starts_with("t-")) ++torn;
    }
  });
  std::vector<std::thread> writers;
  for (int w = 0; w < 4; ++w) {
    writers.emplace_back([w] {
      for (int i = 0; i < 10; ++i) {
        (void)saveSessionFull(fmt::format("t-{}-{}", w, i), nullptr);
        (void)setSessionMember(w + 1, "m", false, {"x"}, "self");
      }
    });
  }
  for (auto& t : writers) t.join();
  done = true;
  reader.join();
  EXPECT_EQ(torn.load(), 0);
  savedSession s = loadSessionMeta();
  EXPECT_TRUE(s.token.ends_with("-9"));
  EXPECT_EQ(s.member_name, "m");
}

// Whether another open of the record's lock file holds it now.
bool session_lock_held_elsewhere() {
  fs::path lock_path = sessionFilePath();
  lock_path += ".lock";
  int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return held;
}

// The child side of the test below, as a till window: on the parent's word
// it writes a login of its own, noting first whether the record's lock was
// held (the write then waits for it).
TEST(SessionChild, Login) {
  const std::string go = orlu::testing::env_text("ORLU_SESSION_GO");
  if (go.empty()) GTEST_SKIP() << "runs only as a child process of the session tests";
  ASSERT_TRUE(orlu::testing::wait_until([&] { return fs::exists(go); }));
  if (session_lock_held_elsewhere()) orlu::testing::write_text(orlu::testing::env_text("ORLU_SESSION_BLOCKED"));
  ASSERT_TRUE(saveSessionFull("till-login", nullptr).has_value());
  orlu::testing::write_text(orlu::testing::env_text("ORLU_SESSION_WRITTEN"));
}

// The marks the parent and the child exchange, for the hook (a plain function).
fs::path g_go;
fs::path g_blocked;
fs::path g_written;

// A login written by another process while this one removes the record is
// never removed with it: each removal runs under the lock between processes,
// so that the other process's write comes before it (and a removal for an
// older token then leaves it) or after it. The hook holds the removal open
// until the child has either written or found the lock held.
TEST_F(SessionTest, ALoginOfAnotherProcessDuringASignOutStays) {
  struct Case {
    const char* what;
    std::function<void()> sign_out;
  };
  const Case cases[] = {
      {"sign-out of the login read", [] { clear_session_if_token("mine"); }},
      {"sign-out with nobody signed in", [] { logout(); }},
      {"removal of the record", [] { clearSessionLocal(); }},
  };
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ++round;
    clearSessionLocal();
    if (std::string(c.what) != "sign-out with nobody signed in") {
      ASSERT_TRUE(saveSessionFull("mine", nullptr).has_value());
    }
    g_go = root() / fmt::format("go-{}", round);
    g_blocked = root() / fmt::format("blocked-{}", round);
    g_written = root() / fmt::format("written-{}", round);
    orlu::testing::Child till("SessionChild.Login",
                              {"ORLU_SESSION_GO=" + g_go.string(), "ORLU_SESSION_BLOCKED=" + g_blocked.string(),
                               "ORLU_SESSION_WRITTEN=" + g_written.string()});
    ASSERT_TRUE(till.started());
    set_session_clear_hook([] {
      orlu::testing::write_text(g_go);
      (void)orlu::testing::wait_until([] { return fs::exists(g_blocked) || fs::exists(g_written); });
    });
    c.sign_out();
    set_session_clear_hook(nullptr);
    const int status = till.wait();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_TRUE(fs::exists(g_written));
    EXPECT_TRUE(fs::exists(g_blocked));  // the removal held the lock
    EXPECT_EQ(loadSessionLocal(), "till-login");
  }
}

}  // namespace
}  // namespace orlu::cloud
