#include "app/psi_result.h"

#include <gtest/gtest.h>

#include <string>

namespace orlu {
namespace {

struct Counted {
  int n = 0;
  std::string name;
};
ORLU_JSON_FIELDS(Counted, n, name)

std::string counted_message(const Counted& c) { return "共 " + std::to_string(c.n) + " 条"; }
std::string counted_name(const Counted& c) { return c.name; }

Error database_error() { return Error{"disk I/O error", "", true, ErrorKind::storage}; }

// The answers made from a value: which message, and whether the data is the
// value, a part of it, or left out.
TEST(PsiResultAnswers, MessageAndDataComeFromTheValue) {
  Result<Counted> two = Counted{2, "甲"};
  EXPECT_EQ(Json(to_psi_result(two, &counted_message)),
            Json::parse(R"({"success":true,"message":"共 2 条","data":{"n":2,"name":"甲"}})"));
  EXPECT_EQ(Json(to_psi_result(two, &counted_message, &counted_name)),
            Json::parse(R"({"success":true,"message":"共 2 条","data":"甲"})"));
  EXPECT_EQ(Json(to_psi_message(two, &counted_message)), Json::parse(R"({"success":true,"message":"共 2 条"})"));
}

// A failure answers its text alone, with the database lead where the
// database failed, whichever helper makes the answer.
TEST(PsiResultAnswers, FailuresAnswerTheErrorTextWithoutData) {
  const std::string db_text = user_text(database_error());
  ASSERT_NE(db_text, "disk I/O error");
  for (const Error& e : {Error{"订单不存在", "", false, ErrorKind::not_found}, database_error()}) {
    Result<Counted> failed = std::unexpected(e);
    const Json expected = {{"success", false}, {"message", user_text(e)}};
    EXPECT_EQ(Json(to_psi_result(failed, &counted_message)), expected);
    EXPECT_EQ(Json(to_psi_result(failed, &counted_message, &counted_name)), expected);
    EXPECT_EQ(Json(to_psi_message(failed, &counted_message)), expected);
  }
}

}  // namespace
}  // namespace orlu
