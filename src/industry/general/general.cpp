#include "industry/general/general.h"

#include <memory>

#include "industry/module_base.h"
#include "industry/registry.h"

namespace orlu::industry::general {

void register_module() {
  // A plain book: no tables, attributes, menus or actions of its own.
  Register(std::make_shared<ModuleBase>(ModuleIdentity{
      .type = "general",
      .name = "通用",
      .description = "标准进销存，适用于一般批发零售",
      .icon = "Package",
      .product_mode = "flat",
      .unknown_action_prefix = "通用行业不支持方法: ",
  }));
}

}  // namespace orlu::industry::general
