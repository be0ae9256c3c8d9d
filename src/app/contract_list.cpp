/*
 * Builds the contract as JSON: each operation from the binding table maps to its argument kinds
 * and result kind, and each module type, taken from the industry lists and the add-ons' backing
 * types, maps to its action names.
 */
#include "app/contract_list.h"

#include <map>
#include <set>
#include <string>

#include "industry/registry.h"

namespace orlu {

namespace {

Json operation_entry(const OperationInfo& op) {
  Json args;
  // Three cases: any arity gives "any"; a fixed arity without declared parameter kinds gives one
  // "json" per argument, e.g. arity 2 gives ["json","json"]; otherwise the declared kinds.
  if (op.arity == kAnyArguments) {
    args = "any";
  } else if (op.params.empty()) {
    // A raw handler reads its arguments itself.
    args = Json(std::vector<std::string>(static_cast<std::size_t>(op.arity), "json"));
  } else {
    args = op.params;
  }
  return Json{{"args", std::move(args)}, {"result", op.result}};
}

// Every registered module, the hidden ones that back an add-on included.
std::set<std::string> module_types() {
  // A set, so a type named by both an industry and an add-on is asked for once, in sorted order.
  std::set<std::string> types;
  for (const auto& info : industry::List()) types.insert(info.type);
  for (const auto& addon : industry::ListAddons()) types.insert(addon.backing_type);
  return types;
}

}  // namespace

Json contract_list(const std::vector<OperationInfo>& operations) {
  Json ops = Json::object();
  for (const auto& op : operations) ops[op.name] = operation_entry(op);
  Json modules = Json::object();
  for (const auto& type : module_types()) {
    const auto* module = industry::Get(type);
    // A type that resolves to no module, or to a module reporting another type, gets no entry of
    // its own.
    if (module == nullptr || module->Type() != type) continue;
    auto names = module->ActionNames();
    if (!names.empty()) modules[type] = std::move(names);
  }
  return Json{{"operations", std::move(ops)}, {"modules", std::move(modules)}};
}

}  // namespace orlu
