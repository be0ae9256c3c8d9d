/*
 * Routes a module action from the interface to a registered module. run_action splits an optional
 * type prefix, may redirect a bare name to an add-on's backing module, checks the permission
 * table, rewrites the parameter text for the listed actions, and hands the bare name and text to
 * the module. current_industry describes the book's industry with a menu merged from its module
 * and the add-ons. The force helpers do the JSON rewriting.
 */
#include "industry/action_entry.h"

#include <algorithm>

#include "cloud/permissions.h"
#include "industry/registry.h"

namespace orlu::industry {

namespace {

// Fixed refusal sentences; the last two are prefixes followed by the type or permission code
// concerned.
constexpr const char* kNoIndustry = "未打开账套";
constexpr const char* kNotRegistered = "行业插件未注册: ";
constexpr const char* kNoPermission = "没有操作权限: ";

// Decodes `params` as an object (anything else counts as an empty one),
// sets `key` and encodes it again.
std::string force_key(std::string_view params, const char* key, Json value) {
  // Parsing without exceptions yields a non-object for bad text, so malformed or non-object input
  // such as [1] becomes {} and then, for member id 7, {"member_id":7}; {"member_id":3,"x":1}
  // becomes {"member_id":7,"x":1}.
  Json object = Json::object();
  if (!params.empty()) {
    Json parsed = Json::parse(params, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_object()) object = std::move(parsed);
  }
  object[key] = std::move(value);
  return to_text(object);
}

}  // namespace

std::string forceMemberID(std::string_view params, std::int64_t member_id) {
  return force_key(params, "member_id", member_id);
}

std::string forceOperator(std::string_view params, const std::string& name) {
  return force_key(params, "operator", name);
}

bool menuHasKey(const std::vector<MenuItem>& menu, std::string_view key) {
  return std::ranges::any_of(menu, [&](const MenuItem& item) { return item.key == key; });
}

Result<std::vector<IndustryInfo>> list_industries() { return List(); }

void to_json(Json& j, const CurrentIndustry& c) {
  j = Json::object();
  j["industry_type"] = c.industry_type;
  j["industry_name"] = c.industry_name;
  j["industry_icon"] = c.industry_icon;
  j["product_mode"] = c.product_mode;
  // No attributes are sent as null rather than an empty list.
  j["product_attrs"] = c.product_attrs.empty() ? Json() : Json(c.product_attrs);
  j["menus"] = Json(c.menus);  // a list even when empty
}

Result<CurrentIndustry> current_industry(const BookView& book) {
  if (book.industry.empty()) return fail(kNoIndustry);
  const IndustryPlugin* module = Get(book.industry);
  if (!module) return fail(ErrorKind::not_found, kNotRegistered + book.industry);

  std::vector<MenuItem> menu = module->MenuItems();
  // Add-on entries are appended after the module's and skipped when their key is already present,
  // so the module's entry wins, then the first add-on's.
  if (book.db) {
    for (const auto& addon : ListAddons()) {
      for (const auto& item : addon.menus) {
        if (!menuHasKey(menu, item.key)) menu.push_back(item);
      }
    }
  }
  return CurrentIndustry{book.industry,         module->Name(),         module->Icon(),
                         module->ProductMode(), module->ProductAttrs(), std::move(menu)};
}

Result<ActionOutcome> run_action(const BookView& book, const std::string& action, const std::string& params) {
  if (!book.db) return std::unexpected(book.db.error());
  db::Database& database = **book.db;

  std::string type = book.industry;
  std::string name = action;
  // Splits at the first dot: "batchexp.ListBatchLogs" gives module batchexp and action
  // ListBatchLogs, while ".X" leaves the type empty and so runs X on "general".
  const auto dot = action.find('.');
  if (dot != std::string::npos) {
    type = action.substr(0, dot);
    name = action.substr(dot + 1);
  }
  if (type.empty()) type = "general";

  const IndustryPlugin* module = Get(type);
  if (!module) return fail(ErrorKind::not_found, kNotRegistered + type);
  // Only a bare name may be redirected; a name with an explicit type always stays with that type's
  // module.
  if (dot == std::string::npos) {
    // Every add-on is on in every book: an action an add-on lists goes to
    // its backing module.
    if (auto addon = AddonForAction(name); addon && addon->backing_type != type) {
      module = Get(addon->backing_type);
      if (!module) return fail(ErrorKind::not_found, kNotRegistered + addon->backing_type);
    }
  }

  const auto& perms = industryActionPerms();
  // Checked by the bare name after routing, so the same code applies whichever module runs the
  // action; a name missing from the table needs no permission.
  if (auto it = perms.find(name); it != perms.end() && !cloud::psiHasPerm(it->second)) {
    return fail(ErrorKind::refused, kNoPermission + it->second);
  }

  std::string args = params;
  if (selfScopedActions().contains(name)) {
    auto op = cloud::psiCurrentOperator();
    // Outside a "self" scope with a positive member id, the caller's member_id passes through
    // unchanged.
    if (op.data_scope == "self" && op.member_id > 0) args = forceMemberID(args, op.member_id);
  }
  if (operatorStampedActions().contains(name)) {
    auto op = cloud::psiCurrentOperator();
    // With an empty display name the caller's operator value, if any, is kept.
    if (!op.name.empty()) args = forceOperator(args, op.name);
  }
  return module->HandleAction(database, name, args);
}

}  // namespace orlu::industry
