// The shared client's lines in the application log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "base/config_dir.h"
#include "cloud/cloud_client.h"
#include "cloud/update_check.h"
#include "support/cloud_fixture.h"

namespace orlu::cloud {
namespace {

using ::testing::StartsWith;

// Each test reads back what the client wrote to the files in psiLogDir(), so what is asserted is
// the log as written to disk, not a copy held in memory.
class CloudLogTest : public testing::FakeCloudTest {
 protected:
  // The "[HTTP] " lines of every log file, without their time stamps.
  std::vector<std::string> http_lines() {
    std::vector<std::string> out;
    for (const auto& f : std::filesystem::directory_iterator(psiLogDir())) {
      std::ifstream in(f.path());
      for (std::string line; std::getline(in, line);) {
        // Each line begins with a time stamp, so the marker is searched for rather than expected
        // at the start; substr from it drops the stamp and lets tests match with StartsWith.
        auto at = line.find("[HTTP] ");
        if (at != std::string::npos) out.push_back(line.substr(at));
      }
    }
    return out;
  }
};

// Three calls: a GET the fake answers 401 (no token given), a POST to port 1 where nothing
// listens, and a GET to a remote plain http address, which the client refuses before sending.
TEST_F(CloudLogTest, EachRequestSentWritesOneLine) {
  ASSERT_TRUE(authGet(cloud_url("/api/auth/me"), "").has_value());
  std::string closed = "http://127.0.0.1:1/api/auth/me";
  auto failed = authPost(closed, nullptr, "");
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message, "网络连接失败，请检查网络");
  EXPECT_FALSE(authGet("http://example.com/api/auth/me", "").has_value());  // not sent: no line

  auto lines = http_lines();
  // Exactly two lines shows that each request sent writes one line, in send order, and that the
  // refused address writes none.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_THAT(lines[0], StartsWith("[HTTP] GET " + cloud_url("/api/auth/me") + " -> 401 ("));
  // A failed exchange logs 错误 where a reply would show its status.
  EXPECT_THAT(lines[1], StartsWith("[HTTP] POST " + closed + " -> 错误 "));
}

// The check succeeds, yet no [HTTP] line is written for it.
TEST_F(CloudLogTest, TheUpdateCheckIsNotLogged) {
  ASSERT_TRUE(check_update().has_value());
  EXPECT_TRUE(http_lines().empty());
}

// An empty variable falls back to ORLU_DEFAULT_AUTH_URL, joined at compile time with the path.
TEST(CloudAddress, AnEmptyVariableMeansTheBuiltInAddress) {
  testing::ScopedCloudAddress empty("");
  EXPECT_EQ(cloud_url("/api/auth/me"), std::string(ORLU_DEFAULT_AUTH_URL "/api/auth/me"));
}

}  // namespace
}  // namespace orlu::cloud
