#pragma once
// The eyewear tables: one script for new books, the column additions that
// bring books made by earlier versions up to date, and the categories and
// product presets of a new optical shop.
#include <string>
#include <vector>

#include "base/error.h"
#include "db/database.h"

namespace orlu::industry::eyewear {

// Twenty CREATE TABLE statements, each followed by its indexes; every
// statement ends with ";" and no comment or literal holds one.
std::string schema_script();

// Sixteen ADD COLUMN statements, then the CREATE INDEX IF NOT EXISTS
// statements of the report's date ranges; repeated, each fails harmlessly.
std::vector<std::string> schema_migrations();

// The sixteen categories of a new book in place of every existing one.
// Each statement runs by itself; failures are passed over.
void seedDefaultCategories(db::Database& db);

// The 37 product presets, each in the category of its name and under the
// next free product code. Each insert runs by itself; failures are passed over.
void seedBrandPresets(db::Database& db);

}  // namespace orlu::industry::eyewear
