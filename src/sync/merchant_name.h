#pragma once
// The signed-in merchant's display name, as notices and shared documents
// carry it.
#include <string>

namespace orlu::sync {

// Checks the saved login with the cloud service (which refreshes the saved
// record, or ends it when the service refuses the token) and answers the
// account's nick name; without one "商家 " and the last four characters of
// its phone when the phone has at least four; otherwise, and whenever the
// check fails, "商家".
std::string getMerchantName();

}  // namespace orlu::sync
