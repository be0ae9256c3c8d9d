#include "platform/shell.h"

#include <gtest/gtest.h>

#include "platform/assets.h"

namespace orlu::platform {
namespace {

TEST(Shell, OnlyWebAddressesAreOpened) {
  struct Case {
    const char* url;
    bool ok;
  };
  const Case cases[] = {
      {"https://example.com", true}, {"HTTP://example.com/a?b=1", true}, {"http://", false},
      {"file:///etc/passwd", false}, {"javascript:alert(1)", false},     {"", false},
      {"https:example.com", false},  {"ftp://example.com", false},
  };
  for (const auto& c : cases) EXPECT_EQ(check_openable_url(c.url).has_value(), c.ok) << c.url;
}

TEST(Assets, IndexIsEmbeddedAndLookupsAreExact) {
  auto all = embedded_assets();
  ASSERT_FALSE(all.empty());
  for (std::size_t i = 1; i < all.size(); ++i) EXPECT_LT(all[i - 1].path, all[i].path);
  for (const char* p : {"", "/", "/index.html", "index.html", "/?token=abc", "/#/home"}) {
    const Asset* a = find_asset(p);
    ASSERT_NE(a, nullptr) << p;
    EXPECT_EQ(a->path, "index.html");
    EXPECT_EQ(a->mime, "text/html; charset=utf-8");
  }
  EXPECT_EQ(find_asset("/index.htm"), nullptr);
  EXPECT_EQ(find_asset("/../index.html"), nullptr);
}

}  // namespace
}  // namespace orlu::platform
