#pragma once
// The eyewear industry: optical shops with lens powers, prescriptions,
// processing orders and compliance records.
#include <string>
#include <vector>

#include "industry/module_base.h"

namespace orlu::industry::eyewear {

class EyewearPlugin final : public ModuleBase {
 public:
  EyewearPlugin();
  std::string ExtraSchema() const override;
  std::vector<std::string> ExtraMigrations() const override;
  [[nodiscard]] Status ExtraSeeds(db::Database& db) const override;
  Result<ActionOutcome> HandleAction(db::Database& db, const std::string& action,
                                     const std::string& params) const override;
  std::vector<std::string> ActionNames() const override;
  std::vector<ProductAttr> ProductAttrs() const override;
  std::vector<MenuItem> MenuItems() const override;
};

// Registers the module under "eyewear"; it is offered as an industry.
void register_module();

}  // namespace orlu::industry::eyewear
