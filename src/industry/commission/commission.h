#pragma once
// Staff sales commission: rules, per-line commission records and settlements.
// The module is hidden from the industry list and joins every book through its
// add-on "staff_commission".
#include <string>
#include <vector>

#include "industry/plugin.h"

namespace orlu::industry::commission {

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

// Registers the module, hides it from the industry list and adds
// "staff_commission" to the add-on catalogue.
void register_module();

}  // namespace orlu::industry::commission
