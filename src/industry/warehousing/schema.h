#pragma once
// The warehousing tables: one script for new books and the statements that
// bring books made by earlier versions up to date.
#include <string>
#include <vector>

namespace orlu::industry::warehousing {

std::string schema_script();
std::vector<std::string> schema_migrations();

}  // namespace orlu::industry::warehousing
