/*
 * Keeps one process-wide Registry of industry modules, keyed by type, and of add-ons, keyed by
 * key, held in a function-local static. It also holds the JSON conversion of ProductAttr. Lookups
 * by type fall back to "general". Add-ons keep the position of their first registration while
 * later registrations replace their contents. register_builtin_modules fills the built-ins once
 * behind a flag that reset_registry_for_tests clears.
 */
#include "industry/registry.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "industry/batchexp/batchexp.h"
#include "industry/commission/commission.h"
#include "industry/digital/digital.h"
#include "industry/eyewear/eyewear.h"
#include "industry/general/general.h"
#include "industry/warehousing/warehousing.h"

namespace orlu::industry {

namespace {

// Written only during start-up, before any bound call or background task
// exists; read without locks afterwards.
struct Registry {
  std::map<std::string, std::shared_ptr<const IndustryPlugin>> plugins;
  std::set<std::string> hidden;
  std::map<std::string, AddonModule> addons;
  // Each key appears once, in first-registration order. Every key here has an addons entry, which
  // ListAddons and AddonForAction depend on when they call at().
  std::vector<std::string> addon_order;
  bool builtins_registered = false;
};

Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

void to_json(Json& j, const ProductAttr& a) {
  j = Json::object();
  j["key"] = a.key;
  j["label"] = a.label;
  j["type"] = a.type;
  j["required"] = a.required;
  // Empty options are left out, and from_json reads missing options as empty, so the two
  // directions agree.
  if (!a.options.empty()) j["options"] = a.options;
}

void from_json(const Json& j, ProductAttr& a) {
  a.key = j.value("key", std::string());
  a.label = j.value("label", std::string());
  a.type = j.value("type", std::string());
  a.required = j.value("required", false);
  a.options = j.value("options", std::string());
}

void Register(std::shared_ptr<const IndustryPlugin> module) {
  if (!module) return;
  // A second module of the same type replaces the first one.
  registry().plugins.insert_or_assign(module->Type(), std::move(module));
}

void MarkHidden(const std::string& type) { registry().hidden.insert(type); }

const IndustryPlugin* Get(const std::string& type) {
  auto& plugins = registry().plugins;
  if (auto it = plugins.find(type); it != plugins.end()) return it->second.get();
  // nullptr comes back only when "general" itself is not registered, for example after
  // reset_registry_for_tests.
  if (auto it = plugins.find("general"); it != plugins.end()) return it->second.get();
  return nullptr;
}

std::vector<IndustryInfo> List() {
  std::vector<IndustryInfo> out;
  for (const auto& [type, module] : registry().plugins) {
    // Hidden types stay reachable through Get; they are only left out of this list, which follows
    // the map's type order.
    if (registry().hidden.contains(type)) continue;
    out.push_back({module->Type(), module->Name(), module->Description(), module->Icon()});
  }
  return out;
}

void RegisterAddon(AddonModule addon) {
  auto& r = registry();
  // The order is recorded only for a new key, so registering an add-on again keeps its first
  // position.
  if (!r.addons.contains(addon.key)) r.addon_order.push_back(addon.key);
  // The key is copied out before the add-on is moved into the map's value.
  std::string key = addon.key;
  r.addons.insert_or_assign(std::move(key), std::move(addon));
}

std::optional<AddonModule> GetAddon(const std::string& key) {
  auto& addons = registry().addons;
  if (auto it = addons.find(key); it != addons.end()) return it->second;
  return std::nullopt;
}

std::vector<AddonModule> ListAddons() {
  std::vector<AddonModule> out;
  for (const auto& key : registry().addon_order) out.push_back(registry().addons.at(key));
  return out;
}

std::optional<AddonModule> AddonForAction(const std::string& action) {
  for (const auto& key : registry().addon_order) {
    const auto& addon = registry().addons.at(key);
    if (std::ranges::find(addon.actions, action) != addon.actions.end()) return addon;
  }
  return std::nullopt;
}

void register_builtin_modules() {
  // Start-up only; the lock just keeps two App objects made at once in tests
  // from registering twice.
  static std::mutex mu;
  std::lock_guard lock(mu);
  auto& r = registry();
  // Once the flag is set, later calls return at once. reset_registry_for_tests replaces the whole
  // Registry, flag included, so the next call registers again.
  if (r.builtins_registered) return;
  r.builtins_registered = true;
  general::register_module();
  batchexp::register_module();
  commission::register_module();
  digital::register_module();
  eyewear::register_module();
  warehousing::register_module();
}

void reset_registry_for_tests() { registry() = Registry{}; }

}  // namespace orlu::industry
