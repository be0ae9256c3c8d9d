#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace orlu {

// Reads "--psi-pos=<id>" from the arguments after the program's path: the
// last one whose value is a decimal integer above 0 counts; 0 when none.
std::int64_t parse_pos_tenant_id(const std::vector<std::string>& args);

}  // namespace orlu
