#include "industry/batchexp/batchexp.h"

namespace orlu::industry::batchexp {
void register_module() {}
}  // namespace orlu::industry::batchexp
