/*
 * Exercises the per-user local socket layer: where socket paths and runtime folders go, when a
 * socket folder is created, tightened or refused, and how a listener and a client meet. A client
 * names the uid it expects the server to run as, and the server reads the client's uid from the
 * accepted connection. The later tests pin down the lifecycle: closing removes the socket file,
 * wake ends a blocked accept, a path held by a live server is refused, a socket file left without
 * a server is taken over, and other kinds of file are never replaced.
 */
#include "platform/local_socket.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <fstream>
#include <thread>

#include "test_support.h"

namespace orlu::platform {
namespace {

namespace fs = std::filesystem;

using LocalSocket = orlu::testing::ConfigFolderTest;

TEST_F(LocalSocket, RuntimeFolderRules) {
  // With the runtime folder the fixture provides, a socket name maps to that folder plus the name
  // and a .sock suffix.
  auto path = local_socket_path("velmora-psi-sdk");
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, root() / "velmora-psi-sdk.sock");

  ::unsetenv("XDG_RUNTIME_DIR");
  // Without XDG_RUNTIME_DIR the folder falls back to /tmp/velmora- plus the effective uid, so uid
  // 1000 gets /tmp/velmora-1000, and the folder must exist afterwards.
  auto dir = runtime_dir();
  ASSERT_TRUE(dir) << dir.error().message;
  EXPECT_EQ(*dir, fs::path("/tmp/velmora-" + std::to_string(::geteuid())));
  struct stat st {};
  // lstat looks at the path itself, so a symlink placed there could not pass as the owner's 0700
  // folder.
  ASSERT_EQ(::lstat(dir->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, ::geteuid());
}

TEST_F(LocalSocket, UserSocketFolders) {
  unsigned me = current_uid();
  fs::path made = root() / "made";
  // A missing folder is created with owner-only bits.
  auto dir = user_socket_dir(made, me);
  ASSERT_TRUE(dir) << dir.error().message;
  EXPECT_EQ(fs::status(made).permissions(), fs::perms(0700));

  fs::path open = root() / "open";
  fs::create_directory(open);
  fs::permissions(open, fs::perms(0755));
  // An existing folder that others can read is accepted and tightened to 0700 rather than refused.
  ASSERT_TRUE(user_socket_dir(open, me));
  EXPECT_EQ(fs::status(open).permissions(), fs::perms(0700));

  fs::path file = root() / "file";
  orlu::testing::write_text(file);
  struct Case {
    fs::path dir;
    unsigned uid;
    std::string error;
  };
  // A plain file, and a folder checked against a uid one above the caller's, are both refused with
  // their path in the message.
  const Case refused[] = {
      {file, me, file.string() + " is not a folder"},
      {made, me + 1, made.string() + " belongs to another user"},
  };
  for (const auto& c : refused) {
    auto r = user_socket_dir(c.dir, c.uid);
    ASSERT_FALSE(r) << c.dir;
    EXPECT_EQ(r.error().message, c.error);
  }
}

TEST_F(LocalSocket, ListenerAdmitsClientsAndReportsTheirUser) {
  fs::path path = root() / "s.sock";
  auto listener = LocalListener::listen(path);
  ASSERT_TRUE(listener) << listener.error().message;
  EXPECT_EQ(fs::status(path).permissions(), fs::perms(0600));

  auto client = connect_local(path);
  ASSERT_TRUE(client) << client.error().message;
  auto server_side = (*listener)->accept();
  ASSERT_TRUE(server_side);
  // The accepted side reports the connecting process's uid, here the test's own.
  EXPECT_EQ(*server_side->peer_uid(), current_uid());
  ASSERT_TRUE(client->write_all("hello"));
  char buf[16];
  // The five bytes of hello arrive in one read, within the 16-byte buffer.
  EXPECT_EQ(*server_side->read_some(buf, sizeof buf), 5u);

  // A server of another user is refused by the client.
  auto wrong = connect_local(path, current_uid() + 1);
  ASSERT_FALSE(wrong);
  EXPECT_NE(wrong.error().message.find("another user"), std::string::npos);

  (*listener)->close();
  // Closing the listener unlinks its socket file, so a later connect finds nothing.
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(connect_local(path));
}

TEST_F(LocalSocket, WakeEndsAWaitingAccept) {
  auto listener = LocalListener::listen(root() / "w.sock");
  ASSERT_TRUE(listener);
  std::thread waker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    (*listener)->wake();
  });
  auto conn = (*listener)->accept();
  // Joined before the result is checked, so the thread's reference to listener is finished before
  // the test goes on.
  waker.join();
  ASSERT_FALSE(conn);
  EXPECT_EQ(conn.error().message, "stopped");
}

TEST_F(LocalSocket, LiveSocketIsKeptStaleOneReplacedOtherFilesRefused) {
  fs::path path = root() / "p.sock";
  auto first = LocalListener::listen(path);
  ASSERT_TRUE(first);
  auto second = LocalListener::listen(path);
  ASSERT_FALSE(second);
  EXPECT_NE(second.error().message.find("Address already in use"), std::string::npos) << second.error().message;
  EXPECT_TRUE(connect_local(path));  // the first still serves

  // A socket file whose server is gone.
  fs::path stale = root() / "stale.sock";
  orlu::testing::make_stale_socket(stale);
  ASSERT_TRUE(fs::is_socket(stale));
  auto fresh = LocalListener::listen(stale);
  ASSERT_TRUE(fresh) << fresh.error().message;
  EXPECT_TRUE(connect_local(stale));

  fs::path plain = root() / "plain.sock";
  std::ofstream(plain) << "data";
  EXPECT_FALSE(LocalListener::listen(plain));
  EXPECT_TRUE(fs::is_regular_file(plain));
}

TEST_F(LocalSocket, SecondProcessIsRefusedAndAKilledProcessSocketIsReclaimed) {
  fs::path path = root() / "one.sock";
  auto first = LocalListener::listen(path);
  ASSERT_TRUE(first);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  // The child exits 0 only when its listen is refused, so a zero status means the live path was
  // kept; _exit skips the test framework's exit handlers in the child.
  if (pid == 0) ::_exit(LocalListener::listen(path) ? 1 : 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second process failed to listen";
  EXPECT_TRUE(connect_local(path)) << "the first still serves";

  fs::path left = root() / "left.sock";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The pipe write happens only after listen returned and the parent's read blocks until then,
    // so the kill cannot come before the socket file exists.
    auto serving = LocalListener::listen(left);  // kept until the process is killed
    char ok = serving ? 1 : 0;
    [[maybe_unused]] auto n = ::write(ready[1], &ok, 1);
    for (;;) ::pause();
  }
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ::close(ready[0]);
  ::close(ready[1]);
  ::kill(pid, SIGKILL);
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_EQ(ok, 1);
  ASSERT_TRUE(fs::is_socket(left)) << "a killed process leaves its socket file";
  auto again = LocalListener::listen(left);
  ASSERT_TRUE(again) << again.error().message;
  EXPECT_TRUE(connect_local(left));
}

}  // namespace
}  // namespace orlu::platform
