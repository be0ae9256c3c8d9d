#pragma once
// The eyewear industry: optical shops with lens powers, prescriptions,
// processing orders and compliance records.
#include <string>
#include <vector>

#include "industry/plugin.h"

namespace orlu::industry::eyewear {

class EyewearPlugin final : public IndustryPlugin {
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

// Registers the module under "eyewear"; it is offered as an industry.
void register_module();

}  // namespace orlu::industry::eyewear
