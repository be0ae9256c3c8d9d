#pragma once
// Shared fixtures: every test that touches the configuration folder gets a
// fresh temporary one through APPDATA.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace orlu::testing {

// A temporary folder removed when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Points APPDATA (and the XDG folders) at fresh temporary folders for one test.
class ConfigFolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  const std::filesystem::path& appdata() const { return appdata_; }
  const std::filesystem::path& root() const { return dir_.path(); }

 private:
  TempDir dir_;
  std::filesystem::path appdata_;
};

// Writes `text` to `path`, making missing parent folders.
void write_text(const std::filesystem::path& path, const std::string& text = "x");

// Leaves a socket file at `path` whose server is gone, as a process that died does.
void make_stale_socket(const std::filesystem::path& path);

// Sets the TZ of the process (e.g. "CST-8") while the object lives.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz);
  ~ScopedTimeZone();
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  bool had_ = false;
  std::string old_;
};

}  // namespace orlu::testing
