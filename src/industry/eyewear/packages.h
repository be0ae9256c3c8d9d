#pragma once
// Eyewear packages ("配镜套餐"): priced bundles sold as one item. The content
// (`items_config`) is a text for people, stored and answered exactly as given.
#include <cstdint>
#include <string>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"
#include "industry/eyewear/common.h"

namespace orlu::industry::eyewear {

struct Package {
  std::int64_t id = 0;
  std::string name;
  std::string description;
  std::string items_config;
  double original_price = 0;
  double package_price = 0;
};
ORLU_ACTION_PARAMS(Package, id, name, description, items_config, original_price, package_price)

// Every package, newest first, whatever its status.
Result<Rows> ListPackages(db::Database& db);
// Creates or rewrites a package's name, description, content and two prices;
// the name is required.
Status SavePackage(db::Database& db, const Package& params);
// Removes a package for good, also a missing one.
Status DeletePackage(db::Database& db, const RecordId& params);

}  // namespace orlu::industry::eyewear
