#include "app/command_line.h"

#include <gtest/gtest.h>

#include "app/app.h"

namespace orlu {
namespace {

TEST(CommandLine, PosTenantId) {
  struct Case {
    std::vector<std::string> args;
    std::int64_t want;
  };
  const Case cases[] = {
      {{}, 0},
      {{"--psi-pos=7"}, 7},
      {{"--psi-pos=0"}, 0},
      {{"--psi-pos=-2"}, 0},
      {{"--psi-pos=abc"}, 0},
      {{"--psi-pos=12x"}, 0},
      {{"--psi-pos="}, 0},
      {{"--psi-pos=3", "--psi-pos=5"}, 5},
      {{"--psi-pos=3", "--psi-pos=bad"}, 3},
      {{"--other", "psi-pos=4", "--psi-pos=9", "x"}, 9},
      {{"--psi-pos=99999999999999999999"}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_pos_tenant_id(c.args), c.want) << ::testing::PrintToString(c.args);
  }
}

TEST(CommandLine, WindowOptionsFollowTheMode) {
  auto main = window_options_for(0);
  EXPECT_EQ(main.title, "Orlu进销存");
  EXPECT_EQ(main.width, 1280);
  EXPECT_EQ(main.height, 832);
  EXPECT_FALSE(main.fullscreen);
  auto pos = window_options_for(5);
  EXPECT_EQ(pos.title, "Orlu进销存 - POS 收银");
  EXPECT_EQ(pos.height, 800);
  EXPECT_TRUE(pos.fullscreen);
  EXPECT_EQ(pos.min_width, 800);
  EXPECT_EQ(pos.min_height, 560);
}

}  // namespace
}  // namespace orlu
