/*
 * Checks psiLog, which stamps each line with the local time to the millisecond, appends it to the
 * day's file "psi-YYYYMMDD.log" in the "logs" folder under the config directory, and echoes it to
 * standard output. The clock is fixed through ScopedClock and the time zone through
 * ScopedTimeZone, so a line just before local midnight and one just after land in different files.
 * The second test appends to a file that already exists, then makes the folder impossible to
 * create and checks that lines still reach standard output.
 */
#include "base/app_log.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/clock.h"
#include "base/config_dir.h"
#include "base/files.h"
#include "test_support.h"

namespace orlu {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

using AppLog = testing::ConfigFolderTest;

TEST_F(AppLog, DailyFilesWithMillisecondLinesEchoedToStdout) {
  // "CST-8" is the POSIX form of UTC+8, so 15:59:59.005 UTC is 23:59:59.005 local time.
  testing::ScopedTimeZone tz("CST-8");
  SystemTime t = sys_days{year{2026} / 12 / 14} + hours{15} + minutes{59} + seconds{59} + milliseconds{5};
  // The lambda captures t by reference, so moving t forward moves the clock too.
  ScopedClock clock([&] { return t; });

  ::testing::internal::CaptureStdout();
  psiLog("[datadir] 数据目录已迁移: {} -> {}", "/a", "/b");
  // 23:59:59.005 + 995 ms = 00:00:00.000 on the next local day, so the second line goes to a new
  // file.
  t += milliseconds{995};  // local midnight
  psiLog("第二行 {}", 2);
  std::string echoed = ::testing::internal::GetCapturedStdout();

  fs::path logs = psiConfigDir() / "logs";
  EXPECT_EQ(*read_file(logs / "psi-20261214.log"), "2026-12-14 23:59:59.005 [datadir] 数据目录已迁移: /a -> /b\n");
  EXPECT_EQ(*read_file(logs / "psi-20261215.log"), "2026-12-15 00:00:00.000 第二行 2\n");
  // A newly made log file gets 0644 permissions.
  EXPECT_EQ(fs::status(logs / "psi-20261215.log").permissions(), fs::perms(0644));
  EXPECT_EQ(echoed,
            "2026-12-14 23:59:59.005 [datadir] 数据目录已迁移: /a -> /b\n"
            "2026-12-15 00:00:00.000 第二行 2\n");
}

TEST_F(AppLog, AppendsToTodaysFileAndSurvivesAMissingFolder) {
  fs::path logs = psiConfigDir() / "logs";
  fs::create_directories(logs);
  std::string today = local_date_digits(now());
  { std::ofstream(logs / ("psi-" + today + ".log")) << "earlier\n"; }
  ::testing::internal::CaptureStdout();
  psiLog("one");
  ::testing::internal::GetCapturedStdout();
  auto text = read_file(logs / ("psi-" + today + ".log"));
  EXPECT_TRUE(text->starts_with("earlier\n")) << *text;
  EXPECT_TRUE(text->ends_with(" one\n")) << *text;

  // On the next day a log folder that cannot be made leaves the lines on
  // standard output only.
  fs::remove_all(logs);
  // A regular file at the folder's path keeps the folder from being created.
  std::ofstream(logs) << "a file where the folder should be";
  // A day later the logger needs tomorrow's file, which cannot be created now.
  SystemTime later = now() + hours{24};
  ScopedClock tomorrow([later] { return later; });
  ::testing::internal::CaptureStdout();
  psiLog("still here");
  EXPECT_TRUE(::testing::internal::GetCapturedStdout().ends_with(" still here\n"));
  // The file in the folder's place is left as it was.
  EXPECT_TRUE(fs::is_regular_file(logs));
}

}  // namespace
}  // namespace orlu
