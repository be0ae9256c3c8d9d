#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/binding.h"

namespace orlu {

// Reads "--psi-pos=<id>" from the arguments after the program's path: the
// last one whose value is a decimal integer above 0 counts; 0 when none.
std::int64_t parse_pos_tenant_id(const std::vector<std::string>& args);

// True when the arguments ask for the binding table ("--list-operations").
bool wants_operation_list(const std::vector<std::string>& args);

// The binding table as text: one "NAME COUNT" line per operation, sorted by
// name, COUNT being the number of arguments it takes or "*" for any number.
std::string operation_list_text(const std::vector<OperationInfo>& operations);

}  // namespace orlu
