/*
 * Checks that page_with_test_hook inserts exactly one script defining window.__psiCall at the end
 * of the page's head, leaving every other byte in order, and returns pages without a head
 * unchanged.
 */
#include "app/serve_page_hook.h"

#include <gtest/gtest.h>

#include <string>

namespace orlu {
namespace {

TEST(ServePageHook, ScriptGoesAheadOfThePagesOwnOnce) {
  const std::string page =
      "<html><head><title>t</title></head><body><script type=\"module\" src=\"./a.js\"></script></body></html>";
  const std::string served = page_with_test_hook(page);
  const auto hook = served.find("window.__psiCall = async (name, ...args)");
  ASSERT_NE(hook, std::string::npos);
  // Searching again from just past the first match finds nothing, so the hook is defined only
  // once.
  EXPECT_EQ(served.find("window.__psiCall", hook + 1), std::string::npos);
  EXPECT_LT(hook, served.find("</head>"));
  EXPECT_LT(hook, served.find("./a.js"));
  // Everything of the page stays, in its order.
  EXPECT_TRUE(served.starts_with("<html><head><title>t</title><script>"));
  // The inserted script ends with a newline directly before the page's own "</head>".
  EXPECT_TRUE(
      served.ends_with("</script>\n</head><body><script type=\"module\" src=\"./a.js\"></script></body></html>"));
}

TEST(ServePageHook, PageWithoutHeadStaysAsItIs) {
  EXPECT_EQ(page_with_test_hook("plain text"), "plain text");
  // Empty input also comes back unchanged.
  EXPECT_EQ(page_with_test_hook(""), "");
}

}  // namespace
}  // namespace orlu
