#include "sync/vip_sync.h"

namespace orlu::sync {

Result<int> pushVipMaster(db::Queryer&, std::string_view) { return 0; }

int pullVipMapped(db::Queryer&, std::string_view) { return 0; }

}  // namespace orlu::sync
