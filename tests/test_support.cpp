/*
 * Test helpers that make a throwaway folder, point the configuration environment variables into
 * it, write files, leave a socket file with no server, and swap TZ for a scope. ConfigFolderTest's
 * TempDir member outlives SetUp and TearDown.
 */
#include "test_support.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include <ctime>
#include <system_error>

#include "base/config_dir.h"

namespace orlu::testing {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "orlu-test-XXXXXX").string();
  // mkdtemp fills in XXXXXX in place, so tmpl then names the created folder.
  if (::mkdtemp(tmpl.data()) == nullptr) throw std::system_error(errno, std::generic_category(), "mkdtemp");
  path_ = tmpl;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void ConfigFolderTest::SetUp() {
  appdata_ = dir_.path() / "AppData" / "Roaming";
  std::filesystem::create_directories(appdata_);
  ::setenv("APPDATA", appdata_.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (dir_.path() / "data").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
  ::unsetenv("USERPROFILE");
  reset_config_dir_for_tests();
}

void ConfigFolderTest::TearDown() { reset_config_dir_for_tests(); }

void write_text(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

void make_stale_socket(const std::filesystem::path& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  // Binding creates the socket file; closing without unlink leaves it behind, serverless.
  int rc = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::close(fd);
  if (rc != 0) throw std::system_error(errno, std::generic_category(), "bind");
}

ScopedTimeZone::ScopedTimeZone(const char* tz) {
  // Copied before setenv, since getenv's pointer may not survive the change.
  if (const char* old = std::getenv("TZ")) {
    had_ = true;
    old_ = old;
  }
  ::setenv("TZ", tz, 1);
  ::tzset();
}

// tzset makes the C library reread TZ after it is restored or removed.
ScopedTimeZone::~ScopedTimeZone() {
  if (had_) {
    ::setenv("TZ", old_.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

}  // namespace orlu::testing
