#pragma once
// Batch and expiry tracking: stock per product, warehouse and batch number,
// laid over the core stock. The module is hidden from the industry list and
// joins every book through its add-on "batch_expiry".
#include <string>
#include <vector>

#include "industry/plugin.h"

namespace orlu::industry::batchexp {

class Plugin final : public IndustryPlugin {
 public:
  std::string Type() const override;
  std::string Name() const override;
  std::string Description() const override;
  std::string Icon() const override;
  std::string ExtraSchema() const override;
  std::vector<std::string> ExtraMigrations() const override;
  Status ExtraSeeds(db::Database& db) const override;
  std::vector<ProductAttr> ProductAttrs() const override;
  std::string ProductMode() const override;
  std::vector<MenuItem> MenuItems() const override;
  ActionResult HandleAction(db::Database& db, const std::string& action,
                            const std::string& params) const override;
};

// Registers the module, hides it from the industry list and adds "batch_expiry"
// to the add-on catalogue.
void register_module();

}  // namespace orlu::industry::batchexp
