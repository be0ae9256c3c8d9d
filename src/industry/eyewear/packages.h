#pragma once
// Eyewear packages ("配镜套餐"): priced bundles sold as one item. The content
// (`items_config`) is a text for people, stored and answered exactly as given.
#include <string>

#include "db/database.h"
#include "industry/plugin.h"

namespace orlu::industry::eyewear {

// Every package, newest first, whatever its status.
ActionResult ListPackages(db::Database& db, const std::string& params);
// Creates or rewrites a package's name, description, content and two prices
// ("套餐已保存"); the name is required.
ActionResult SavePackage(db::Database& db, const std::string& params);
// Removes a package for good ("已删除", also for a missing one).
ActionResult DeletePackage(db::Database& db, const std::string& params);

}  // namespace orlu::industry::eyewear
