#pragma once
// The seam through which the core reads the membership the point of sale
// keeps: the names of the members its sales orders name and the activity
// figures its reports show. The membership's tables are not the core's; the
// point of sale installs its readers once at start-up, before any bound call
// runs:
//
//   core::MemberFigures figures;
//   figures.names = [](db::Queryer& q, const std::vector<std::int64_t>& ids) -> Result<core::MemberNames> { ... };
//   figures.activity = [](db::Queryer& q, const std::string& from, const std::string& to,
//                         unsigned wanted) { ... };
//   core::install_member_figures(std::move(figures));
//
// With a reader left empty the core answers as for a book without members:
// no names and every figure 0.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "db/database.h"

namespace orlu::core {

// Member id → name; a member that does not exist is left out.
using MemberNames = std::map<std::int64_t, std::string>;

// The membership's activity over a range of days; a figure that cannot be
// read stays 0.
struct MemberActivity {
  std::int64_t new_members = 0;  // members created in the range
  double recharge_amt = 0;       // stored value recharged
  double balance_consume = 0;    // stored value spent
  std::int64_t points_earned = 0;
  std::int64_t points_used = 0;
};

// The figures of MemberActivity, as bits of the set a caller asks for.
namespace member_figure {
inline constexpr unsigned kNewMembers = 1U << 0;
inline constexpr unsigned kRecharge = 1U << 1;
inline constexpr unsigned kConsume = 1U << 2;
inline constexpr unsigned kPointsEarned = 1U << 3;
inline constexpr unsigned kPointsUsed = 1U << 4;
inline constexpr unsigned kAll = kNewMembers | kRecharge | kConsume | kPointsEarned | kPointsUsed;
}  // namespace member_figure

struct MemberFigures {
  // The names of the members `ids`; a failed read fails the caller's read.
  std::function<Result<MemberNames>(db::Queryer&, const std::vector<std::int64_t>& ids)> names;
  // The activity of the days `date_from` to `date_to` (YYYY-MM-DD, both
  // included): the figures of the set `wanted` (member_figure bits) are
  // read, the others stay 0.
  std::function<MemberActivity(db::Queryer&, const std::string& date_from, const std::string& date_to, unsigned wanted)>
      activity;
};

// Replaces the installed readers; safe while calls are under way.
void install_member_figures(MemberFigures figures);

// Installs readers for the life of the object and puts the earlier ones
// back afterwards; for tests.
class ScopedMemberFigures {
 public:
  explicit ScopedMemberFigures(MemberFigures figures);
  ~ScopedMemberFigures();
  ScopedMemberFigures(const ScopedMemberFigures&) = delete;
  ScopedMemberFigures& operator=(const ScopedMemberFigures&) = delete;

 private:
  std::shared_ptr<const MemberFigures> earlier_;
};

// The calls the core makes.
namespace members {
// No names when no reader is installed.
[[nodiscard]] Result<MemberNames> names(db::Queryer& q, const std::vector<std::int64_t>& ids);
// The figures of `wanted` (member_figure bits); every figure 0 when no
// reader is installed.
MemberActivity activity(db::Queryer& q, const std::string& date_from, const std::string& date_to,
                        unsigned wanted = member_figure::kAll);
}  // namespace members

}  // namespace orlu::core
