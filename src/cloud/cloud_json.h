#pragma once
// Reading the records of cloud replies and of the login record.
//
// The service's replies are read field by field: a value of the wrong type
// is skipped and leaves the field as it was, the rest of the record is still
// read, and the reader reports whether everything fitted. Callers that need
// the whole record ("用户信息解析失败") test that report; the others keep
// whatever could be read.
//
// Records declare their fields once with ORLU_CLOUD_FIELDS(Type, field...):
// member names are the JSON keys; writing puts every field.
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"

namespace orlu::cloud {

// Each returns false when `v` does not have the field's type; `out` keeps its value then.
inline bool read_value(const Json& v, bool& out) {
  if (!v.is_boolean()) return false;
  out = v.get<bool>();
  return true;
}

inline bool read_value(const Json& v, std::int64_t& out) {
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
    out = static_cast<std::int64_t>(u);
    return true;
  }
  if (!v.is_number_integer()) return false;
  out = v.get<std::int64_t>();
  return true;
}

inline bool read_value(const Json& v, int& out) {
  std::int64_t wide = 0;
  if (!read_value(v, wide)) return false;
  if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max()) return false;
  out = static_cast<int>(wide);
  return true;
}

inline bool read_value(const Json& v, double& out) {
  if (!v.is_number()) return false;
  out = v.get<double>();
  return true;
}

inline bool read_value(const Json& v, std::string& out) {
  if (!v.is_string()) return false;
  out = v.get<std::string>();
  return true;
}

// Raw JSON: anything fits.
inline bool read_value(const Json& v, Json& out) {
  out = v;
  return true;
}

// A list: null leaves it as it was; each element is read on its own, an
// element of the wrong type stays at its default.
template <class T>
bool read_value(const Json& v, std::vector<T>& out) {
  if (v.is_null()) return true;
  if (!v.is_array()) return false;
  bool all = true;
  std::vector<T> items(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (!v[i].is_null()) all = read_value(v[i], items[i]) && all;
  }
  out = std::move(items);
  return all;
}

// An object of values by key; each value is read on its own.
template <class T>
bool read_value(const Json& v, std::map<std::string, T>& out) {
  if (v.is_null()) return true;
  if (!v.is_object()) return false;
  bool all = true;
  for (auto it = v.begin(); it != v.end(); ++it) {
    T item{};
    if (!it.value().is_null()) all = read_value(it.value(), item) && all;
    out[it.key()] = std::move(item);
  }
  return all;
}

// An optional value: null leaves it absent.
template <class T>
bool read_value(const Json& v, std::optional<T>& out) {
  if (v.is_null()) return true;
  T value = out ? *out : T{};
  bool ok = read_value(v, value);
  out = std::move(value);
  return ok;
}

namespace json_detail {
template <class T>
bool read_key(const Json& j, const char* key, T& field) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return true;
  return read_value(*it, field);
}
template <class T>
void put_key(Json& j, const char* key, const T& field) {
  j[key] = field;
}
// An absent optional value is written as null.
template <class T>
void put_key(Json& j, const char* key, const std::optional<T>& field) {
  if (field) {
    j[key] = *field;
  } else {
    j[key] = nullptr;
  }
}
}  // namespace json_detail

// The record read as far as it fits.
template <class T>
T read_lenient(const Json& j) {
  T out{};
  (void)read_value(j, out);
  return out;
}

// The record, or nothing when any part does not fit or `j` is not an object.
template <class T>
std::optional<T> read_strict(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  T out{};
  if (!read_value(j, out)) return std::nullopt;
  return out;
}

}  // namespace orlu::cloud

#define ORLU_CLOUD_READ_FIELD(v1) ok = ::orlu::cloud::json_detail::read_key(j, #v1, t.v1) && ok;
#define ORLU_CLOUD_WRITE_FIELD(v1) ::orlu::cloud::json_detail::put_key(j, #v1, t.v1);

// Declares to_json (every field) and the lenient reader of a record.
#define ORLU_CLOUD_FIELDS(Type, ...)                                               \
  inline bool read_value(const ::orlu::Json& j, Type& t) {                         \
    if (j.is_null()) return true;                                                  \
    if (!j.is_object()) return false;                                              \
    bool ok = true;                                                                \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(ORLU_CLOUD_READ_FIELD, __VA_ARGS__))  \
    return ok;                                                                     \
  }                                                                                \
  inline void to_json(::orlu::Json& j, const Type& t) {                            \
    j = ::orlu::Json::object();                                                    \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(ORLU_CLOUD_WRITE_FIELD, __VA_ARGS__)) \
  }
