#pragma once
// The digital-products industry: computers, phones and their parts.
#include <string>
#include <vector>

#include "industry/module_base.h"

namespace orlu::industry::digital {

class DigitalPlugin final : public ModuleBase {
 public:
  DigitalPlugin();
  std::string ExtraSchema() const override;
  std::vector<std::string> ExtraMigrations() const override;
  [[nodiscard]] Status ExtraSeeds(db::Database& db) const override;
  std::vector<ProductAttr> ProductAttrs() const override;
  std::vector<MenuItem> MenuItems() const override;
  Result<ActionOutcome> HandleAction(db::Database& db, const std::string& action,
                                     const std::string& params) const override;
  std::vector<std::string> ActionNames() const override;
};

// Registers the module under "digital"; it is offered as an industry.
void register_module();

}  // namespace orlu::industry::digital
