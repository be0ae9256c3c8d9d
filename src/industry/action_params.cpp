/*
 * Builds the reader's type-mismatch messages and turns the JSON parser's exceptions into failures.
 */
#include "industry/action_params.h"

namespace orlu::industry {

namespace {

// Names of JSON kinds for messages; null and anything unlisted fall to "null".
const char* kind_of(const Json& j) {
  switch (j.type()) {
    case Json::value_t::string:
      return "字符串";
    case Json::value_t::boolean:
      return "布尔值";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "整数";
    case Json::value_t::number_float:
      return "数字";
    case Json::value_t::array:
      return "数组";
    case Json::value_t::object:
      return "对象";
    default:
      return "null";
  }
}

}  // namespace

void ParamReader::mismatch(const char* expected, const Json& got) {
  // Only the first mismatch is kept; a number is shown by its own text, any other value by its
  // kind, after the path such as products[2].status.
  if (first_error_) return;
  std::string where = path_.empty() ? std::string() : path_ + ": ";
  std::string shown = got.is_number() ? to_text(got) : kind_of(got);
  first_error_ = fmt::format("{}需要{}，收到{}", where, expected, shown);
}

namespace params_detail {

Result<Json> parse(std::string_view text) {
  try {
    return Json::parse(text);
  } catch (const Json::exception& e) {
    // "[json.exception.parse_error.101] parse error at line 1, ..." without the code.
    std::string what = e.what();
    // The prefix is cut only when the message starts with "[" and contains "] "; otherwise it is
    // kept whole.
    if (auto close = what.find("] "); what.starts_with("[") && close != std::string::npos) what.erase(0, close + 2);
    return fail(what);
  }
}

}  // namespace params_detail

}  // namespace orlu::industry
