/*
 * Tests the command-line helpers. parse_pos_tenant_id picks the POS book from --psi-pos,
 * wants_operation_list spots the listing flag, operation_list_text prints the bound operations
 * with their argument counts, and window_options_for picks the window's title and size by mode.
 */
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
  // Only a positive whole number in an exact --psi-pos= argument counts, and the last valid one
  // wins. So 3 followed by bad gives 3, and a value too large for int64 gives 0.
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

TEST(CommandLine, OperationListGivesEachArgumentCount) {
  BindingTable t;
  t.bind("Zeta", [](std::int64_t, std::string, bool) {});
  t.bind("Alpha", [] { return 1; });
  t.add("Raw", kAnyArguments, [](const Json& args) { return Json(args.size()); });
  t.add("RawPair", 2, [](const Json&) { return Json(); });
  // Operations come out sorted by name, one per line. Each count comes from the bound function's
  // parameters, or is * for kAnyArguments.
  EXPECT_EQ(operation_list_text(t.operations()), "Alpha 0\nRaw *\nRawPair 2\nZeta 3\n");
  EXPECT_EQ(operation_list_text({}), "");

  // Only the exact flag --list-operations asks for the list; a flag with a value after = or one
  // without dashes does not.
  EXPECT_TRUE(wants_operation_list({"--list-operations"}));
  EXPECT_TRUE(wants_operation_list({"--port=0", "--list-operations"}));
  EXPECT_FALSE(wants_operation_list({}));
  EXPECT_FALSE(wants_operation_list({"--list-operations=1", "list-operations"}));
}

TEST(CommandLine, WindowOptionsFollowTheMode) {
  auto main = window_options_for(0);
  EXPECT_EQ(main.title, "Orlu进销存");
  EXPECT_EQ(main.width, 1280);
  EXPECT_EQ(main.height, 832);
  EXPECT_FALSE(main.fullscreen);
  // A non-zero tenant id gives the fullscreen POS window, with its own title and minimum size.
  auto pos = window_options_for(5);
  EXPECT_EQ(pos.title, "Orlu进销存 - POS 收银");
  EXPECT_EQ(pos.height, 800);
  EXPECT_TRUE(pos.fullscreen);
  EXPECT_EQ(pos.min_width, 800);
  EXPECT_EQ(pos.min_height, 560);
}

}  // namespace
}  // namespace orlu
