#pragma once
// The cloud id of a local record, as the marketplace and the member wallet
// need it: the id map that master-data synchronisation keeps.
#include <cstdint>
#include <string_view>

#include "db/queryer.h"

namespace orlu {

// The cloud id recorded in the id map for `table_name` ("product",
// "vip_member", …) and `local_id`; 0 when there is none or on any error.
std::int64_t mapLocalToCloud(db::Queryer& db, std::string_view table_name, std::int64_t local_id);

}  // namespace orlu
