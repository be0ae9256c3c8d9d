#include "industry/commission/commission.h"

namespace orlu::industry::commission {
void register_module() {}
}  // namespace orlu::industry::commission
