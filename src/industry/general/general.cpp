#include "industry/general/general.h"

#include "industry/registry.h"

namespace orlu::industry::general {

namespace {

class GeneralModule final : public IndustryPlugin {
 public:
  std::string Type() const override { return "general"; }
  std::string Name() const override { return "通用"; }
  std::string Description() const override { return "标准进销存，适用于一般批发零售"; }
  std::string Icon() const override { return "Package"; }
  std::string ExtraSchema() const override { return {}; }
  std::vector<std::string> ExtraMigrations() const override { return {}; }
  Status ExtraSeeds(db::Database&) const override { return {}; }
  std::vector<ProductAttr> ProductAttrs() const override { return {}; }
  std::string ProductMode() const override { return "flat"; }
  std::vector<MenuItem> MenuItems() const override { return {}; }
  ActionResult HandleAction(db::Database&, const std::string& action, const std::string&) const override {
    return ActionResult::failure("通用行业不支持方法: " + action);
  }
};

}  // namespace

void register_module() { Register(std::make_shared<GeneralModule>()); }

}  // namespace orlu::industry::general
