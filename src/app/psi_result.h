#pragma once
// The answer of nearly every bound operation: {success, message, data}, with
// `data` left out when it holds nothing.
#include <expected>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/error.h"
#include "base/json.h"

namespace orlu {

struct PsiResult {
  bool success = false;
  std::string message;
  Json data;  // null: left out of the answer

  static PsiResult ok(std::string message, Json data = nullptr) { return {true, std::move(message), std::move(data)}; }
  static PsiResult failure(std::string message) { return {false, std::move(message), nullptr}; }
  static PsiResult failure(const Error& e) { return failure(user_text(e)); }
};

// The answer of a typed result: its value (if any) as `data` and
// `ok_message` when it holds one, its error's text when it fails.
template <class T>
PsiResult to_psi_result(std::expected<T, Error> r, std::string ok_message = {}) {
  if (!r) return PsiResult::failure(r.error());
  if constexpr (std::is_void_v<T>) {
    return PsiResult::ok(std::move(ok_message));
  } else {
    return PsiResult::ok(std::move(ok_message), Json(std::move(*r)));
  }
}

// The answer of a typed result whose success message is made from its
// value: `message_of(value)` and the value as `data`, or the error's text.
template <class T>
PsiResult to_psi_result(std::expected<T, Error> r, std::string (*message_of)(const T&)) {
  if (!r) return PsiResult::failure(r.error());
  std::string message = message_of(*r);
  return to_psi_result(std::move(r), std::move(message));
}

// The answer of a typed result whose message and data are both made from
// its value: `message_of(value)` and `data_of(value)`, or the error's text.
template <class T, class D>
PsiResult to_psi_result(const std::expected<T, Error>& r, std::string (*message_of)(const T&), D (*data_of)(const T&)) {
  if (!r) return PsiResult::failure(r.error());
  return PsiResult::ok(message_of(*r), Json(data_of(*r)));
}

// The answer of a typed result told by its message alone: `message_of(value)`
// without data, or the error's text.
template <class T>
PsiResult to_psi_message(const std::expected<T, Error>& r, std::string (*message_of)(const T&)) {
  if (!r) return PsiResult::failure(r.error());
  return PsiResult::ok(message_of(*r));
}

template <typename BasicJsonType,
          nlohmann::detail::enable_if_t<nlohmann::detail::is_basic_json<BasicJsonType>::value, int> = 0>
void to_json(BasicJsonType& j, const PsiResult& r) {
  j = BasicJsonType::object();
  j["success"] = r.success;
  j["message"] = r.message;
  if (!r.data.is_null()) j["data"] = r.data;
}

// The same of an answer no longer needed: its message and data are moved,
// not copied (the data of a save is the whole record).
template <typename BasicJsonType,
          nlohmann::detail::enable_if_t<nlohmann::detail::is_basic_json<BasicJsonType>::value, int> = 0>
void to_json(BasicJsonType& j, PsiResult&& r) {
  j = BasicJsonType::object();
  j["success"] = r.success;
  j["message"] = std::move(r.message);
  if (!r.data.is_null()) j["data"] = std::move(r.data);
}

template <typename BasicJsonType,
          nlohmann::detail::enable_if_t<nlohmann::detail::is_basic_json<BasicJsonType>::value, int> = 0>
void from_json(const BasicJsonType& j, PsiResult& r) {
  r.success = j.value("success", false);
  r.message = j.value("message", std::string());
  r.data = j.contains("data") ? Json(j.at("data")) : Json();
}

}  // namespace orlu
