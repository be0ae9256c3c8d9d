#pragma once
// The warehousing industry: storage-location trees, location stock, moves,
// picking and putaway, leases and temperature monitoring. Its location and
// pick-and-putaway actions reach books of every industry through the add-ons
// "wh_location" and "wh_pick_putaway".
#include <string>
#include <vector>

#include "industry/plugin.h"

namespace orlu::industry::warehousing {

class WarehousingPlugin final : public IndustryPlugin {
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

// Registers the module under "warehousing" (offered as an industry), then the
// add-ons "wh_location" and "wh_pick_putaway", in that order.
void register_module();

}  // namespace orlu::industry::warehousing
