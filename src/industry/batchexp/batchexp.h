#pragma once
// Batch and expiry tracking: stock per product, warehouse and batch number,
// laid over the core stock. The module is hidden from the industry list and
// joins every book through its add-on "batch_expiry".
#include <string>
#include <vector>

#include "industry/module_base.h"

namespace orlu::industry::batchexp {

class Plugin final : public ModuleBase {
 public:
  Plugin();
  std::string ExtraSchema() const override;
  std::vector<MenuItem> MenuItems() const override;
  Result<ActionOutcome> HandleAction(db::Database& db, const std::string& action,
                                     const std::string& params) const override;
  std::vector<std::string> ActionNames() const override;
};

// Registers the module, hides it from the industry list, adds "batch_expiry"
// to the add-on catalogue and installs its hooks in the core's documents.
void register_module();

}  // namespace orlu::industry::batchexp
