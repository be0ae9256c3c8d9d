#include "industry/warehousing/warehousing.h"

namespace orlu::industry::warehousing {
void register_module() {}
}  // namespace orlu::industry::warehousing
