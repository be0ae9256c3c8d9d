#pragma once
// How every membership operation reaches the open book, and the access
// rights of the membership operations that change settings or members.
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"
#include "base/psi_result.h"
#include "db/database.h"

namespace orlu::pos {

// The open book's handle after the membership migration has run on it, so
// that the membership tables and the default levels are always present.
// Fails with "未打开账套，请先选择账套" when no book is open.
[[nodiscard]] Result<std::shared_ptr<db::Database>> psiVipDB();

// The right to change levels and the point rule.
inline constexpr std::string_view kVipLevelManage = "vip.level.manage";
// The right to change existing members (status, card, record).
inline constexpr std::string_view kVipEdit = "vip.edit";

// Fails with "没有操作权限: " + code when the signed-in user lacks `code`;
// nobody signed in holds every right.
[[nodiscard]] Status vip_require(std::string_view code);

// The refusal of a check (db::refuse_if_row and the like) told as `kind`; a
// failure of the database stays a storage failure.
[[nodiscard]] Status vip_refusal_as(ErrorKind kind, Status checked);

// The answer of a typed result whose success message is made from its value.
template <class T>
PsiResult vip_answer(Result<T> r, std::string (*message_of)(const T&)) {
  if (!r) return PsiResult::failure(r.error());
  std::string message = message_of(*r);
  return to_psi_result(std::move(r), std::move(message));
}

}  // namespace orlu::pos
