#pragma once
// The single entry of module actions and the description of the current
// industry.
//
// run_action picks the module of an action: "type.action" names the
// module (an unregistered type falls back to "general") and is never
// redirected; a bare name goes to the backing module of the first add-on
// that lists it, else to the book's industry module. It then refuses the
// action when the signed-in user lacks its permission code, narrows the
// listed commission actions to a "self"-scoped member's own records, stamps
// the listed actions with the operator's name, and runs the module's action
// on the open book.
//
// The entry does not look the open book up itself: the binding hands it the
// book's database (or the failure of asking for it) and the current industry
// type, read together.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "db/database.h"
#include "industry/plugin.h"

namespace orlu::industry {

// The open book as the entry sees it.
struct BookView {
  Result<std::shared_ptr<db::Database>> db;  // the open book, or why there is none
  std::string industry;                      // the current industry type; empty before any book opened
};

// The fixed tables of the entry, looked up with the bare action name.
// Action → the permission code it requires; other actions need none.
const std::map<std::string, std::string, std::less<>>& industryActionPerms();
// Actions whose `member_id` becomes a "self"-scoped member's own id.
const std::set<std::string, std::less<>>& selfScopedActions();
// Actions whose `operator` becomes the signed-in user's display name.
const std::set<std::string, std::less<>>& operatorStampedActions();

// The parameter text with `member_id` (a number) or `operator` (a text) set,
// replacing what the caller sent; other keys keep their values. A text that
// is not a JSON object counts as an empty object.
std::string forceMemberID(std::string_view params, std::int64_t member_id);
std::string forceOperator(std::string_view params, const std::string& name);

// Whether an entry of `menu` has exactly this key.
bool menuHasKey(const std::vector<MenuItem>& menu, std::string_view key);

// The selectable industries; always succeeds.
[[nodiscard]] Result<std::vector<IndustryInfo>> list_industries();

// The current industry with its product attributes (null when none), product
// mode and the menu merged from the module's entries and the add-ons' (when
// a book is open).
struct CurrentIndustry {
  std::string industry_type;
  std::string industry_name;
  std::string industry_icon;
  std::string product_mode;
  std::vector<ProductAttr> product_attrs;
  std::vector<MenuItem> menus;
};
void to_json(Json& j, const CurrentIndustry& c);
[[nodiscard]] Result<CurrentIndustry> current_industry(const BookView& book);
// Runs one module action: the module's outcome unchanged, or a refusal of the
// entry itself.
Result<ActionOutcome> run_action(const BookView& book, const std::string& action, const std::string& params);

}  // namespace orlu::industry
