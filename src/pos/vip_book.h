#pragma once
// How every membership operation reaches the open book, and the access
// rights of the membership operations that change settings or members.
#include <memory>
#include <string_view>

#include "base/error.h"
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

}  // namespace orlu::pos
