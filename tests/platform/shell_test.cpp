/*
 * Checks three small platform helpers: which addresses may be handed to the system opener, how a
 * wanted window size is fitted to the screen's work area, and how the embedded web assets are
 * indexed and looked up.
 */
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
  // Only http and https with a host after :// pass, and the scheme is matched without regard to
  // case.
  for (const auto& c : cases) EXPECT_EQ(check_openable_url(c.url).has_value(), c.ok) << c.url;
}

TEST(Shell, WindowFitsTheWorkArea) {
  struct Case {
    WindowSize area;
    WindowSize fitted;
  };
  const WindowSize wanted{1280, 832};
  const WindowSize minimum{800, 560};
  const Case cases[] = {
      {{1920, 1040}, {1280, 832}},  // room to spare
      {{1280, 832}, {1280, 832}},   // exactly the room
      {{1366, 728}, {1280, 728}},   // a 1366 x 768 screen less a 40-pixel panel
      {{1024, 600}, {1024, 600}},   // both sides shrink
      {{640, 480}, {800, 560}},     // never below the minimum
      {{0, 0}, {1280, 832}},        // work area unknown
  };
  // Each side is capped by the area, then raised to the minimum, so 640x480 gives 800x560; a zero
  // area leaves the wanted size.
  for (const auto& c : cases) {
    const WindowSize got = fit_window_size(wanted, minimum, c.area);
    EXPECT_EQ(got.width, c.fitted.width) << c.area.width << "x" << c.area.height;
    EXPECT_EQ(got.height, c.fitted.height) << c.area.width << "x" << c.area.height;
  }
}

TEST(Assets, IndexIsEmbeddedAndLookupsAreExact) {
  auto all = embedded_assets();
  ASSERT_FALSE(all.empty());
  // The index must be strictly sorted by path, which also rules out duplicate paths.
  for (std::size_t i = 1; i < all.size(); ++i) EXPECT_LT(all[i - 1].path, all[i].path);
  // Leading slashes, a query and a fragment are all dropped, so each spelling of the root reaches
  // index.html.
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
