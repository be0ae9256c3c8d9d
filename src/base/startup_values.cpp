/*
 * Resolves the cloud service's base address once and derives the three feedback addresses from it.
 * The address comes from VELMORA_AUTH_URL, or from the build's ORLU_DEFAULT_AUTH_URL when that
 * variable is unset. The result sits in a mutex-guarded optional. init_startup_values always
 * rereads the environment and replaces it, while the accessors fill it on first use and return
 * copies.
 */
#include "base/startup_values.h"

#include <cstdlib>
#include <mutex>
#include <optional>

#ifndef ORLU_DEFAULT_AUTH_URL
#error "ORLU_DEFAULT_AUTH_URL must be set by the build"
#endif

namespace orlu {

namespace {

struct StartupValues {
  std::string auth_base_url;
  FeedbackURLs feedback;
};

std::mutex& values_mutex() {
  static std::mutex mu;
  return mu;
}

std::optional<StartupValues>& values() {
  static std::optional<StartupValues> v;
  return v;
}

StartupValues read_values() {
  StartupValues v;
  const char* env = std::getenv("VELMORA_AUTH_URL");
  // An empty variable counts as unset, so a blank VELMORA_AUTH_URL still gives the built-in
  // address.
  v.auth_base_url = env != nullptr && *env != '\0' ? env : ORLU_DEFAULT_AUTH_URL;
  v.feedback = {v.auth_base_url + "/api/feedback", v.auth_base_url + "/api/feedback/mine",
                v.auth_base_url + "/api/feedback/upload"};
  return v;
}

StartupValues current() {
  std::lock_guard lock(values_mutex());
  if (!values()) values() = read_values();
  return *values();
}

}  // namespace

void init_startup_values() {
  std::lock_guard lock(values_mutex());
  values() = read_values();
}

std::string authBaseURL() { return current().auth_base_url; }

FeedbackURLs feedbackURLs() { return current().feedback; }

const std::set<std::string, std::less<>>& psiReservedPayMethods() {
  static const std::set<std::string, std::less<>> codes{"balance", "points"};
  return codes;
}

}  // namespace orlu
