#pragma once
// The process-wide module registry and add-on catalogue. Filled once during
// start-up (register_builtin_modules) and only read afterwards, without locks.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "industry/plugin.h"

namespace orlu::industry {

struct AddonModule {
  std::string key;
  std::string name;
  std::string description;
  std::string icon;
  std::string backing_type;
  std::vector<MenuItem> menus;
  std::vector<std::string> actions;
};
ORLU_JSON_FIELDS(AddonModule, key, name, description, icon, backing_type, menus, actions)

void Register(std::shared_ptr<const IndustryPlugin> module);
void MarkHidden(const std::string& type);
// The module of `type`; else the "general" module; else nullptr.
const IndustryPlugin* Get(const std::string& type);
// One entry per registered type that is not hidden.
std::vector<IndustryInfo> List();

void RegisterAddon(AddonModule addon);
std::optional<AddonModule> GetAddon(const std::string& key);
std::vector<AddonModule> ListAddons();
// The first add-on in catalogue order whose actions contain `action`.
std::optional<AddonModule> AddonForAction(const std::string& action);

// Registers the built-in modules in their fixed order: general, batchexp,
// commission, digital, eyewear, warehousing. Runs once; later calls do nothing
// until the registry is reset.
void register_builtin_modules();

// Empties the registry and catalogue (tests only); register_builtin_modules
// fills them again.
void reset_registry_for_tests();

}  // namespace orlu::industry
