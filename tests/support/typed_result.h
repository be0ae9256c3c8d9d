#pragma once
// Reading the typed results of core operations in assertions: whether one
// succeeded (with the error's text when not), the text a user would read,
// and its value in the form the interface receives it.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "base/error.h"
#include "base/json.h"

namespace orlu::testing {

// Passes when `r` succeeded; otherwise fails with the error's text.
template <class T>
::testing::AssertionResult succeeded(const Result<T>& r) {
  if (r) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << user_text(r.error());
}

// The error's text as the user reads it; "" when `r` succeeded.
template <class T>
std::string error_text(const Result<T>& r) {
  return r ? std::string() : user_text(r.error());
}

// The value of `r` as JSON, as the interface receives it; null, failing the
// test, when `r` failed.
template <class T>
requires(!std::is_void_v<T>) Json json_of(const Result<T>& r) {
  EXPECT_TRUE(r) << user_text(r.error());
  return r ? Json(*r) : Json();
}

}  // namespace orlu::testing
