#pragma once
// Splitting of schema scripts into single statements.
#include <string>
#include <string_view>
#include <vector>

namespace orlu::db {

// Drops blank lines, lines beginning with "--" and trailing "--" comments,
// then cuts the rest at every ";" and trims each piece; empty pieces are left
// out. Scripts hold no "--" or ";" inside quoted literals.
std::vector<std::string> splitSQLStatements(std::string_view script);

// The first 60 bytes of a statement (never cutting a UTF-8 character), as
// failure messages quote it.
std::string_view statement_head(std::string_view statement);

}  // namespace orlu::db
