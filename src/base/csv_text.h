#pragma once
// CSV texts: records read with the packaged CSV library (comma separator,
// double-quoted fields with doubled inner quotes), fields written by the
// usual quoting rule, and the UTF-8 byte-order mark the exported texts begin
// with.
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace orlu {

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// `text` without a leading UTF-8 byte-order mark.
std::string_view strip_utf8_bom(std::string_view text);

using CsvRecord = std::vector<std::string>;

// Every record of `text`, any number of fields each; empty lines are
// skipped. Strict: a double quote inside an unquoted field, text behind a
// closing quote and a quoted field left open are parse errors, answered with
// the library's own error text.
[[nodiscard]] Result<std::vector<CsvRecord>> parse_csv(std::string_view text);

// One field as written: in double quotes, inner double quotes doubled, when
// it holds a comma, a double quote, a carriage return or a line feed or
// begins with a white-space character; bare otherwise.
std::string csv_field(std::string_view field);

// The fields joined by commas, each as csv_field writes it, and a line feed.
std::string csv_line(const std::vector<std::string>& fields);

}  // namespace orlu
