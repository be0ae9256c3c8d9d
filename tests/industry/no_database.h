#pragma once
// A database handle for module answers that never touch the database (the
// "unknown action" answers). Binding a reference to null would be undefined.
#include <cstddef>

#include "industry/plugin.h"

namespace orlu::testing {

inline db::Database& no_database() {
  alignas(std::max_align_t) static std::byte storage[64] = {};
  return *reinterpret_cast<db::Database*>(storage);
}

}  // namespace orlu::testing
