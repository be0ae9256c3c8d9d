#pragma once
// The digital-products industry: computers, phones and their parts.
#include <string>
#include <vector>

#include "industry/module_base.h"

namespace orlu::industry::digital {

class DigitalPlugin final : public ModuleBase {
 public:
  DigitalPlugin();
  std::vector<ProductAttr> ProductAttrs() const override;
  std::vector<MenuItem> MenuItems() const override;
};

// Registers the module under "digital"; it is offered as an industry.
void register_module();

}  // namespace orlu::industry::digital
