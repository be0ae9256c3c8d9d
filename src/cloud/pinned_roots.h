#pragma once
// The two root certificates the cloud client trusts, and nothing else.
#include <string_view>

namespace orlu::cloud {

// ISRG Root X1 and ISRG Root X2 of the Internet Security Research Group, in PEM form.
std::string_view pinnedRootPool();

}  // namespace orlu::cloud
