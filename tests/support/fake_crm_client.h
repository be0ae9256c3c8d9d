#pragma once
// A partner-contacts client that records its calls, answers as scripted and
// can hold callers until the test lets them go.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/tasks.h"
#include "network/crm_client.h"

namespace orlu::testing {

class FakeCrmClient final : public CrmClient {
 public:
  explicit FakeCrmClient(CrmResult answer = Json::object()) : answer_(std::move(answer)) {}

  CrmResult Call(std::string_view action, const Json& payload) override {
    std::unique_lock lock(mu_);
    ++started_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !held_; });
    calls_.emplace_back(std::string(action), payload);
    return answer_;
  }
  bool Connected() override { return true; }

  // Calls wait until release().
  void hold() {
    std::lock_guard lock(mu_);
    held_ = true;
  }
  void release() {
    std::lock_guard lock(mu_);
    held_ = false;
    changed_.notify_all();
  }
  // Waits until `n` calls have started.
  void wait_started(int n) {
    std::unique_lock lock(mu_);
    changed_.wait(lock, [&] { return started_ >= n; });
  }
  std::vector<std::pair<std::string, Json>> calls() {
    std::lock_guard lock(mu_);
    return calls_;
  }

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  bool held_ = false;
  int started_ = 0;
  std::vector<std::pair<std::string, Json>> calls_;
  CrmResult answer_;
};

// Installs a fake as the process's client while the object lives; on the
// way out lets held calls go, waits for background tasks and puts a
// default socket client back.
class ScopedCrmClient {
 public:
  explicit ScopedCrmClient(std::shared_ptr<FakeCrmClient> client) : client_(std::move(client)) {
    install_crm_client(client_);
  }
  ~ScopedCrmClient() {
    client_->release();
    process_tasks().wait_idle();
    install_crm_client(nullptr);
  }
  ScopedCrmClient(const ScopedCrmClient&) = delete;
  ScopedCrmClient& operator=(const ScopedCrmClient&) = delete;
  FakeCrmClient& operator*() const { return *client_; }
  FakeCrmClient* operator->() const { return client_.get(); }

 private:
  std::shared_ptr<FakeCrmClient> client_;
};

}  // namespace orlu::testing
