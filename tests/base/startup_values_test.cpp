/*
 * Checks that init_startup_values takes the auth base address from the environment, or the build
 * default when the variable is empty or unset. The three feedback endpoints are that address plus
 * fixed paths.
 */
#include "base/startup_values.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace orlu {
namespace {

TEST(StartupValues, AuthAddressFromTheEnvironmentOrTheBuild) {
  struct Case {
    const char* env;
    std::string want;
  };
  const Case cases[] = {
      {"http://127.0.0.1:9/x", "http://127.0.0.1:9/x"},
      {"", ORLU_DEFAULT_AUTH_URL},
      {nullptr, ORLU_DEFAULT_AUTH_URL},
  };
  // Each case sets or clears the variable, then calls init_startup_values before reading any
  // value.
  for (const auto& c : cases) {
    if (c.env == nullptr) {
      ::unsetenv("VELMORA_AUTH_URL");
    } else {
      ::setenv("VELMORA_AUTH_URL", c.env, 1);
    }
    init_startup_values();
    EXPECT_EQ(authBaseURL(), c.want);
    EXPECT_EQ(feedbackURLs().submit, c.want + "/api/feedback");
    EXPECT_EQ(feedbackURLs().mine, c.want + "/api/feedback/mine");
    EXPECT_EQ(feedbackURLs().upload, c.want + "/api/feedback/upload");
  }
  ::unsetenv("VELMORA_AUTH_URL");
  init_startup_values();
  EXPECT_EQ(psiReservedPayMethods(), (std::set<std::string, std::less<>>{"balance", "points"}));
}

}  // namespace
}  // namespace orlu
