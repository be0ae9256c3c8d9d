#pragma once
// Reading the loose rows the cloud service sends for master data, and the
// comparable form of their time stamps. A missing key reads like null.
//
//   std::int64_t id = jInt(row, "id");
//   std::string name = trim_space(row_text(row, "name"));
#include <cstdint>
#include <string>
#include <string_view>

#include "base/json.h"

namespace orlu::cloud {

// The value of `key` in `row`; null when `row` is no object or lacks the key.
const Json& row_value(const Json& row, std::string_view key);

// Integer: a whole JSON number unchanged, another number its integer part
// (toward zero; 0 when it does not fit); anything else 0.
std::int64_t jInt(const Json& v);
std::int64_t jInt(const Json& row, std::string_view key);

// Number: a JSON number as a double; anything else 0.
double jFloat(const Json& v);
double jFloat(const Json& row, std::string_view key);

// Text: a string unchanged, null empty, true and false as those words; a
// whole number as its digits ("12345678"), another number in its "%g" form;
// a list or object as its JSON text.
std::string row_text(const Json& v);
std::string row_text(const Json& row, std::string_view key);

// Whether the service marks the row deleted: its `deleted_at`, as text and
// trimmed, is not empty.
bool cloudDeleted(const Json& row);

// The comparable form of a time stamp: white space trimmed at both ends, the
// first "T" made a blank, at most the first 19 bytes kept
// (" 2024-05-01T08:30:00.123Z " -> "2024-05-01 08:30:00").
std::string normTime(std::string_view text);

}  // namespace orlu::cloud
