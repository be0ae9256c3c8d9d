/*
 * The three login queries answer from a process-wide BookLogin that a ScopedBookLogin installs for
 * its lifetime and clears when destroyed. With none installed, or with the matching function
 * empty, they return an empty token, account 0 or a failure.
 */
#include "books/book_login.h"

#include <memory>
#include <mutex>

namespace orlu::books {

namespace {

std::mutex& login_mu() {
  static std::mutex mu;
  return mu;
}

std::shared_ptr<const BookLogin>& stand_in() {
  static std::shared_ptr<const BookLogin> login;
  return login;
}

// The pointer is copied under the lock and the function is called after the lock is released. The
// copy keeps the BookLogin alive even if its scope ends during the call.
std::shared_ptr<const BookLogin> current_stand_in() {
  std::lock_guard lock(login_mu());
  return stand_in();
}

}  // namespace

std::string savedLoginToken() {
  if (auto login = current_stand_in(); login && login->saved_token) return login->saved_token();
  return {};
}

std::int64_t savedLastUserID() {
  if (auto login = current_stand_in(); login && login->last_user_id) return login->last_user_id();
  return 0;
}

Result<std::int64_t> signedInAccountID(const std::string& token) {
  if (auto login = current_stand_in(); login && login->account_id) return login->account_id(token);
  return fail("未登录");
}

ScopedBookLogin::ScopedBookLogin(BookLogin login) {
  std::lock_guard lock(login_mu());
  stand_in() = std::make_shared<const BookLogin>(std::move(login));
}

ScopedBookLogin::~ScopedBookLogin() {
  std::lock_guard lock(login_mu());
  stand_in().reset();
}

}  // namespace orlu::books
