#pragma once
// The common frame of a module: its constant identity and the defaults of a
// module with no tables, attributes, menus or actions. A module overrides
// what it adds; an action it does not handle answers its fixed prefix
// followed by the action name.
#include <string>
#include <utility>
#include <vector>

#include "industry/plugin.h"

namespace orlu::industry {

// The names of an action table keyed by name, in its order.
template <class Table>
std::vector<std::string> names_of(const Table& table) {
  std::vector<std::string> names;
  names.reserve(table.size());
  for (const auto& entry : table) names.emplace_back(entry.first);
  return names;
}

struct ModuleIdentity {
  std::string type;
  std::string name;
  std::string description;
  std::string icon;
  std::string product_mode;           // "flat" or "matrix"
  std::string unknown_action_prefix;  // e.g. "未知方法: "
};

class ModuleBase : public IndustryPlugin {
 public:
  explicit ModuleBase(ModuleIdentity identity) : identity_(std::move(identity)) {}

  std::string Type() const override { return identity_.type; }
  std::string Name() const override { return identity_.name; }
  std::string Description() const override { return identity_.description; }
  std::string Icon() const override { return identity_.icon; }
  std::string ExtraSchema() const override { return {}; }
  std::vector<std::string> ExtraMigrations() const override { return {}; }
  Status ExtraSeeds(db::Database&) const override { return {}; }
  std::vector<ProductAttr> ProductAttrs() const override { return {}; }
  std::string ProductMode() const override { return identity_.product_mode; }
  std::vector<MenuItem> MenuItems() const override { return {}; }
  Result<ActionOutcome> HandleAction(db::Database&, const std::string& action, const std::string&) const override {
    return unknown_action(action);
  }

 protected:
  // The refusal of an action this module does not handle.
  std::unexpected<Error> unknown_action(const std::string& action) const {
    return fail(ErrorKind::not_found, identity_.unknown_action_prefix + action);
  }

 private:
  ModuleIdentity identity_;
};

}  // namespace orlu::industry
