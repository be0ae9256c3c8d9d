#pragma once
// Values fixed when the process starts, before the window exists; read by
// every subsystem that talks to the cloud service or checks pay methods.
#include <set>
#include <string>

namespace orlu {

// Reads the environment: VELMORA_AUTH_URL when set and not empty, else the
// built-in address of the build. Called once at process start; the accessors
// below call it on first use when nobody has.
void init_startup_values();

// The cloud service's base address, as configured.
std::string authBaseURL();

struct FeedbackURLs {
  std::string submit;  // authBaseURL + "/api/feedback"
  std::string mine;    // authBaseURL + "/api/feedback/mine"
  std::string upload;  // authBaseURL + "/api/feedback/upload"
};
FeedbackURLs feedbackURLs();

// Member-wallet pay-method codes that are always valid: "balance", "points".
const std::set<std::string, std::less<>>& psiReservedPayMethods();

}  // namespace orlu
