#pragma once
// The warehousing industry: storage-location trees, location stock, moves,
// picking and putaway, leases and temperature monitoring. Its location and
// pick-and-putaway actions reach books of every industry through the add-ons
// "wh_location" and "wh_pick_putaway".
#include <string>
#include <vector>

#include "industry/module_base.h"

namespace orlu::industry::warehousing {

class WarehousingPlugin final : public ModuleBase {
 public:
  WarehousingPlugin();
  std::string ExtraSchema() const override;
  std::vector<std::string> ExtraMigrations() const override;
  std::vector<ProductAttr> ProductAttrs() const override;
  std::vector<MenuItem> MenuItems() const override;
  // Runs the action of exactly this name from the action table; any other
  // name answers "功能开发中: " followed by the name.
  Result<ActionOutcome> HandleAction(db::Database& db, const std::string& action,
                                     const std::string& params) const override;
  std::vector<std::string> ActionNames() const override;
};

// Registers the module under "warehousing" (offered as an industry), then the
// add-ons "wh_location" and "wh_pick_putaway", in that order.
void register_module();

}  // namespace orlu::industry::warehousing
