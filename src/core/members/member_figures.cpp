/*
 * Holds one process-wide set of membership readers, replaced by install_member_figures or for a
 * scope by ScopedMemberFigures. The members:: calls take a snapshot and answer empty when a reader
 * is missing.
 */
#include "core/members/member_figures.h"

#include <utility>

#include "base/installed.h"

namespace orlu::core {

namespace {

Installed<MemberFigures>& installed() {
  static Installed<MemberFigures> figures;
  return figures;
}

}  // namespace

void install_member_figures(MemberFigures figures) { installed().set(std::move(figures)); }

// Keeps the previous snapshot and restores it in the destructor, so nested scopes unwind in
// reverse order.
ScopedMemberFigures::ScopedMemberFigures(MemberFigures figures) : earlier_(installed().get()) {
  installed().set(std::move(figures));
}

ScopedMemberFigures::~ScopedMemberFigures() { installed().set(earlier_); }

namespace members {

Result<MemberNames> names(db::Queryer& q, const std::vector<std::int64_t>& ids) {
  const auto figures = installed().get();
  // Empty ids return at once without calling the reader.
  if (!figures->names || ids.empty()) return MemberNames{};
  return figures->names(q, ids);
}

MemberActivity activity(db::Queryer& q, const std::string& date_from, const std::string& date_to, unsigned wanted) {
  const auto figures = installed().get();
  if (!figures->activity) return {};
  return figures->activity(q, date_from, date_to, wanted);
}

}  // namespace members

}  // namespace orlu::core
