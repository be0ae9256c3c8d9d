#include "network/crm_client.h"

#include <fmt/format.h>

#include "base/app_log.h"

namespace orlu {

CrmResult OfflineCrmClient::Call(std::string_view, const Json&) {
  // Formatted, not concatenated: GCC 12 at -O2 takes the inlined append of
  // `std::string + literal` for an out-of-bounds copy (-Warray-bounds).
  return std::unexpected(CrmError{true, fmt::format("{}: dial: no connection to the application", kCrmUnavailable)});
}

namespace {

struct ProcessClient {
  std::mutex mu;
  std::shared_ptr<CrmClient> client = std::make_shared<OfflineCrmClient>();
};

ProcessClient& process_client() {
  static auto* state = new ProcessClient();  // background tasks may outlive main
  return *state;
}

}  // namespace

std::shared_ptr<CrmClient> crmClient() {
  auto& state = process_client();
  std::lock_guard lock(state.mu);
  return state.client;
}

std::shared_ptr<CrmClient> install_crm_client(std::shared_ptr<CrmClient> client) {
  if (!client) client = std::make_shared<OfflineCrmClient>();
  auto& state = process_client();
  std::lock_guard lock(state.mu);
  std::swap(state.client, client);
  return client;
}

bool CrmUnavailableLog::note(std::string_view action, std::string_view error) {
  std::lock_guard lock(mu_);
  SystemTime t = now();
  if (last_ && t - *last_ < kEvery) return false;
  last_ = t;
  psiLog("[crm] CRM 未运行，已静默降级 action={} err={}", action, error);
  return true;
}

void crmLogUnavailable(std::string_view action, std::string_view error) {
  static auto* log = new CrmUnavailableLog();
  log->note(action, error);
}

}  // namespace orlu
