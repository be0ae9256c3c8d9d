// Reading loose cloud rows: integers, numbers, texts and time stamps.
#include "cloud/cloud_rows.h"

#include <gtest/gtest.h>

namespace orlu::cloud {
namespace {

// Each case is one JSON value read three ways. Worked: -7.9 reads -7 as an integer; 1e20 and
// 18446744073709551615 do not fit int64, so they read 0 there but keep their double; "42" as a
// string reads 0, so text is not parsed as a number; 12345678.0 prints as "12345678", while
// 1234567.5 prints as "1.2345675e+06" and 0.00001 as "1e-05".
TEST(CloudRows, ValuesReadByTheirRules) {
  struct Case {
    const char* json;  // the value of key "v"; "" for a missing key
    std::int64_t as_int;
    double as_float;
    const char* as_text;
  };
  const Case cases[] = {
      {"", 0, 0, ""},
      {"null", 0, 0, ""},
      {"12", 12, 12, "12"},
      {"-7.9", -7, -7.9, "-7.9"},
      {"12345678", 12345678, 12345678, "12345678"},
      {"12345678.0", 12345678, 12345678, "12345678"},
      {"1e20", 0, 1e20, "100000000000000000000"},
      {"0.00001", 0, 0.00001, "1e-05"},
      {"1234567.5", 1234567, 1234567.5, "1.2345675e+06"},
      {"\"42\"", 0, 0, "42"},
      {"\" 文本 \"", 0, 0, " 文本 "},
      {"true", 0, 0, "true"},
      {"false", 0, 0, "false"},
      {"18446744073709551615", 0, 18446744073709551615.0, "18446744073709551615"},
      {"[1]", 0, 0, "[1]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    Json row = Json::object();
    // An empty json leaves the key out, so the missing-key case differs from an explicit null.
    if (*c.json != '\0') row["v"] = Json::parse(c.json);
    EXPECT_EQ(jInt(row, "v"), c.as_int);
    EXPECT_DOUBLE_EQ(jFloat(row, "v"), c.as_float);
    EXPECT_EQ(row_text(row, "v"), c.as_text);
  }
  EXPECT_EQ(jInt(Json::array({1}), "v"), 0) << "a row that is no object reads as empty";
}

TEST(CloudRows, DeletedMarksAndTimeStamps) {
  // A deleted mark counts only when it holds something: blank text, null or no key read as not
  // deleted, while any date text or even a number does.
  EXPECT_FALSE(cloudDeleted(Json{{"deleted_at", "  "}}));
  EXPECT_FALSE(cloudDeleted(Json{{"deleted_at", nullptr}}));
  EXPECT_FALSE(cloudDeleted(Json::object()));
  EXPECT_TRUE(cloudDeleted(Json{{"deleted_at", "2024-05-01"}}));
  EXPECT_TRUE(cloudDeleted(Json{{"deleted_at", 1}}));

  // In these cases normTime trims, puts a space for the T, and drops the fraction and the zone
  // after the seconds; a value without seconds is kept unchanged.
  EXPECT_EQ(normTime(" 2024-05-01T08:30:00.123Z "), "2024-05-01 08:30:00");
  EXPECT_EQ(normTime("2024-05-01T08:30:00+08:00"), "2024-05-01 08:30:00");
  EXPECT_EQ(normTime("2024-05-01 08:30"), "2024-05-01 08:30");
  EXPECT_EQ(normTime(""), "");
}

}  // namespace
}  // namespace orlu::cloud
