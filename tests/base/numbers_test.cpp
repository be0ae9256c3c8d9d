/*
 * Pins format_g and round2. format_g uses %g's choice between plain and exponent form, with
 * exponents of at least two digits and infinity written as "+Inf". It keeps as many digits as the
 * value needs, as 1234567 and 0.1 + 0.2 show. round2 rounds to two decimals, half away from zero.
 */
#include "base/numbers.h"

#include <gtest/gtest.h>

#include <limits>

namespace orlu {
namespace {

TEST(Numbers, FormatG) {
  struct Case {
    double x;
    const char* want;
  };
  const Case cases[] = {
      {5, "5"},
      {0.5, "0.5"},
      {123456, "123456"},
      {2e6, "2e+06"},
      {2.5e6, "2.5e+06"},
      {1.5e-5, "1.5e-05"},
      {0.0001, "0.0001"},
      {1234567, "1.234567e+06"},
      {-6, "-6"},
      {0, "0"},
      {-0.0, "-0"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e21, "1e+21"},
      {999999, "999999"},
      {1e100, "1e+100"},
      {3.5e-300, "3.5e-300"},
      {std::numeric_limits<double>::infinity(), "+Inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_g(c.x), c.want) << c.want;
}

TEST(Numbers, Round2IsHalfAwayFromZero) {
  struct Case {
    double x;
    double want;
  };
  // 2.675 × 100 comes out as exactly 267.5 in double precision, so it rounds up.
  const Case cases[] = {{0.125, 0.13},   {-0.125, -0.13}, {1.005, 1.0}, {2.5, 2.5},
                        {0.004999, 0.0}, {-0.005, -0.01}, {2.675, 2.68}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(round2(c.x), c.want) << c.x;
}

}  // namespace
}  // namespace orlu
