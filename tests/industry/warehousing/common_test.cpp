// The shared pieces of the warehousing actions: local times, document
// numbers and the shape of their answers.
#include "industry/warehousing/common.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "base/clock.h"
#include "test_support.h"

namespace orlu::industry::warehousing {
namespace {

TEST(WarehousingCommon, LocalTimesAndNumbers) {
  // 2024-03-09 01:02:03 in a time zone 8 hours east of UTC.
  orlu::testing::ScopedTimeZone tz{"CST-8"};
  ScopedClock clock{[] {
    return std::chrono::sys_days{std::chrono::year{2024} / 3 / 8} + std::chrono::hours{17} + std::chrono::minutes{2} +
           std::chrono::seconds{3};
  }};
  EXPECT_EQ(local_today(), "2024-03-09");
  EXPECT_EQ(local_stamp(), "2024-03-09 01:02:03");
  struct Case {
    std::string_view prefix;
    const char* number;
  };
  const Case cases[] = {
      {kPickListPrefix, "PL20240309010203"}, {kPickMovePrefix, "PK20240309010203"},
      {kPutawayPrefix, "PA20240309010203"},  {kRelocationPrefix, "RL20240309010203"},
      {kMovePrefix, "MV20240309010203"},     {kLeasePrefix, "LS20240309010203"},
  };
  for (const auto& c : cases) EXPECT_EQ(document_no(c.prefix), c.number);
}

TEST(WarehousingCommon, Answers) {
  EXPECT_EQ(json_list(std::vector<int>{}), Json::array());
  EXPECT_EQ(g_text(1234567), "1.234567e+06");
}

}  // namespace
}  // namespace orlu::industry::warehousing
