#pragma once
// What the account books need of the cloud login: the saved login token, the
// account of the last login, and the signed-in account as the cloud service
// reports it now. Until the cloud login is wired in here, nobody is signed in.
#include <cstdint>
#include <functional>
#include <string>

#include "base/error.h"

namespace orlu::books {

// The saved login token; empty when nobody is signed in.
std::string savedLoginToken();
// The account id of the saved login record (`last_user_id`), 0 when none.
std::int64_t savedLastUserID();
// The id of the account that `token` signs in, asked from the cloud service;
// fails with the service's or the network's text.
[[nodiscard]] Result<std::int64_t> signedInAccountID(const std::string& token);

// Stands in for the cloud login while the object lives (tests).
struct BookLogin {
  std::function<std::string()> saved_token;
  std::function<std::int64_t()> last_user_id;
  std::function<Result<std::int64_t>(const std::string& token)> account_id;
};
class ScopedBookLogin {
 public:
  explicit ScopedBookLogin(BookLogin login);
  ~ScopedBookLogin();
  ScopedBookLogin(const ScopedBookLogin&) = delete;
  ScopedBookLogin& operator=(const ScopedBookLogin&) = delete;
};

}  // namespace orlu::books
