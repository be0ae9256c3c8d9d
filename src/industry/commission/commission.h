#pragma once
// Staff sales commission: rules, per-line commission records and settlements.
// The module is hidden from the industry list and joins every book through its
// add-on "staff_commission".
#include <string>
#include <vector>

#include "industry/module_base.h"

namespace orlu::industry::commission {

class Plugin final : public ModuleBase {
 public:
  Plugin();
  std::string ExtraSchema() const override;
  std::vector<MenuItem> MenuItems() const override;
  Result<ActionOutcome> HandleAction(db::Database& db, const std::string& action,
                                     const std::string& params) const override;
  std::vector<std::string> ActionNames() const override;
};

// Registers the module, hides it from the industry list and adds
// "staff_commission" to the add-on catalogue.
void register_module();

}  // namespace orlu::industry::commission
