#pragma once
// Errors are values: a failing function returns std::expected<T, Error>.
// `message` is the user-facing text, built where the failure is understood;
// `detail` is optional extra context for the log; `kind` says what sort of
// failure it is, so a caller decides on the kind and never on the wording.
#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace orlu {

enum class ErrorKind {
  refused,        // the operation is not allowed in the current state
  invalid_input,  // the caller's values cannot be taken
  not_found,      // what the call names does not exist
  conflict,       // another record or another writer holds what the call needs
  storage,        // the database or the disk failed
  remote,         // a service outside the program failed or could not be reached
};

struct Error {
  std::string message;
  std::string detail;
  // `message` is the database's own text, which no user reads alone.
  bool from_database = false;
  ErrorKind kind = ErrorKind::refused;
};

// What a failure of the database says before the database's own text.
inline constexpr std::string_view kDatabaseFailure = "数据库操作失败: ";

// The text a user reads of an error: the database's own text follows a lead
// of ours.
[[nodiscard]] inline std::string user_text(const Error& e) {
  return e.from_database ? std::string(kDatabaseFailure) + e.message : e.message;
}

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

// Whether R is a Result (or a Status).
template <class R>
inline constexpr bool is_result_v = false;
template <class T>
inline constexpr bool is_result_v<std::expected<T, Error>> = true;

[[nodiscard]] inline std::unexpected<Error> fail(std::string message, std::string detail = {}) {
  return std::unexpected<Error>(Error{std::move(message), std::move(detail)});
}

[[nodiscard]] inline std::unexpected<Error> fail(ErrorKind kind, std::string message, std::string detail = {}) {
  return std::unexpected<Error>(Error{std::move(message), std::move(detail), false, kind});
}

// The same failure told as another kind (a lookup that misses inside a save
// is the caller's invalid input, not a missing page).
[[nodiscard]] inline std::unexpected<Error> fail(ErrorKind kind, Error e) {
  e.kind = kind;
  return std::unexpected<Error>(std::move(e));
}

}  // namespace orlu

// Returns the error of a Status/Result expression from the enclosing function.
#define ORLU_RETURN_IF_ERROR(expr)                                   \
  do {                                                               \
    auto orlu_status_ = (expr);                                      \
    if (!orlu_status_) return std::unexpected(orlu_status_.error()); \
  } while (0)
