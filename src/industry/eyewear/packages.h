#pragma once
// Eyewear packages ("配镜套餐"): priced bundles sold as one item. The content
// (`items_config`) is a text for people, stored and answered exactly as given.
#include <string>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"

namespace orlu::industry::eyewear {

// Every package, newest first, whatever its status.
Result<Json> ListPackages(db::Database& db, const std::string& params);
// Creates or rewrites a package's name, description, content and two prices;
// the name is required.
Status SavePackage(db::Database& db, const std::string& params);
// Removes a package for good, also a missing one.
Status DeletePackage(db::Database& db, const std::string& params);

}  // namespace orlu::industry::eyewear
