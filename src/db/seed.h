#pragma once
// Seeding of dictionaries that must not be empty.
#include <functional>
#include <string_view>

#include "db/database.h"

namespace orlu::db {

// Runs `insert_all` when `count_sql` reads 0. The count and the inserts share
// one write transaction, so that two processes opening the same book at once
// do not both seed. Every failure is ignored.
void seed_when_empty(Database& db, std::string_view count_sql, const std::function<void(Tx&)>& insert_all);

}  // namespace orlu::db
