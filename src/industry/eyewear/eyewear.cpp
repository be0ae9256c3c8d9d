#include "industry/eyewear/eyewear.h"

namespace orlu::industry::eyewear {
void register_module() {}
}  // namespace orlu::industry::eyewear
