#include "industry/digital/digital.h"

namespace orlu::industry::digital {
void register_module() {}
}  // namespace orlu::industry::digital
