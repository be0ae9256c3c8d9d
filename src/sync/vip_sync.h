#pragma once
// The membership half of master-data synchronisation: levels and members
// pushed to and pulled from the service. Not exchanged yet: the push records
// no pairs and the pull takes over no rows, both without a request.
#include <string_view>

#include "base/error.h"
#include "db/queryer.h"

namespace orlu::sync {

// Number of id pairs recorded.
[[nodiscard]] Result<int> pushVipMaster(db::Queryer& q, std::string_view token);
// Number of cloud rows taken over.
int pullVipMapped(db::Queryer& q, std::string_view token);

}  // namespace orlu::sync
