#pragma once
// Errors are values: a failing function returns std::expected<T, Error>.
// `message` is the user-facing text, built where the failure is understood;
// `detail` is optional extra context for the log.
#include <expected>
#include <string>
#include <utility>

namespace orlu {

struct Error {
  std::string message;
  std::string detail;
  // `message` is the database's own text, which no user reads alone.
  bool from_database = false;
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

[[nodiscard]] inline std::unexpected<Error> fail(std::string message, std::string detail = {}) {
  return std::unexpected<Error>(Error{std::move(message), std::move(detail)});
}

}  // namespace orlu

// Returns the error of a Status/Result expression from the enclosing function.
#define ORLU_RETURN_IF_ERROR(expr)                                   \
  do {                                                               \
    auto orlu_status_ = (expr);                                      \
    if (!orlu_status_) return std::unexpected(orlu_status_.error()); \
  } while (0)
