#pragma once
// The interface's contract as data: every bound operation with the kinds of
// its arguments and of its answer, and the actions of each industry module.
// `orlu-psi-serve --list-contract` prints it; the interface keeps a copy
// beside its api modules and checks its typed functions against it.
#include <vector>

#include "app/binding.h"
#include "base/json.h"

namespace orlu {

// {"operations": {NAME: {"args": [KIND...] or "any", "result": KIND}},
//  "modules": {TYPE: [ACTION...]}}, names sorted; kinds as describe_type
// and describe_result give them. Modules without actions are left out.
Json contract_list(const std::vector<OperationInfo>& operations);

}  // namespace orlu
