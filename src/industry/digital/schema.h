#pragma once
// The digital-products tables: one script for new books and the statements
// that bring books made by earlier versions up to date.
#include <string>
#include <vector>

namespace orlu::industry::digital {

std::string schema_script();
std::vector<std::string> schema_migrations();

}  // namespace orlu::industry::digital
