/*
 * Holds one process-wide CRM client behind a mutex, which tests may swap out. It also keeps a
 * shared, throttled log note for when the application cannot be reached.
 */
#include "network/crm_client.h"

#include "base/app_log.h"
#include "network/crm_sdk.h"

namespace orlu {

namespace {

struct ProcessClient {
  std::mutex mu;
  std::shared_ptr<CrmClient> client = std::make_shared<CrmSDK>();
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
  // A null argument becomes a fresh socket client, so the slot is never left empty for crmClient.
  if (!client) client = std::make_shared<CrmSDK>();
  auto& state = process_client();
  std::lock_guard lock(state.mu);
  // The swap happens under the lock, and the previous client is handed back. Callers that still
  // hold it keep it alive through their shared_ptr.
  std::swap(state.client, client);
  return client;
}

bool CrmUnavailableLog::note(std::string_view action, std::string_view error) {
  std::lock_guard lock(mu_);
  SystemTime t = now();
  // A clock set back must not silence the note until it catches up again.
  if (last_ && t >= *last_ && t - *last_ < kEvery) return false;
  last_ = t;
  psiLog("[crm] CRM 未运行，已静默降级 action={} err={}", action, error);
  return true;
}

void crmLogUnavailable(std::string_view action, std::string_view error) {
  // Like the client state, this note is allocated once and never freed. Its last-written time is
  // therefore shared by every caller for the life of the process.
  static auto* log = new CrmUnavailableLog();
  log->note(action, error);
}

}  // namespace orlu
