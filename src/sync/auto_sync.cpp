/*
 * Runs one background thread per process that waits on a ticker and does each tick's sync work.
 * start_auto_sync and stop_auto_sync share one task record under its mutex, where a set ticker
 * marks a running task. Stopping takes the ticker and thread out under the lock, then stops and
 * joins outside it so the tick under way can finish.
 */
#include "sync/auto_sync.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "base/error.h"
#include "books/current_book.h"
#include "cloud/session.h"
#include "sync/doc_upload.h"
#include "sync/master_sync.h"

namespace orlu::sync {

namespace {

class PeriodicTicker final : public SyncTicker {
 public:
  explicit PeriodicTicker(std::chrono::milliseconds period)
      : period_(period.count() > 0 ? period : std::chrono::milliseconds(1)),
        next_(std::chrono::steady_clock::now() + period_) {}

  bool wait_tick() override {
    std::unique_lock lock(mu_);
    if (wake_.wait_until(lock, next_, [this] { return stopped_; })) return false;
    const auto now = std::chrono::steady_clock::now();
    // After the wait, every slot already past is skipped. For example, with a 300 s period, if a
    // tick's work runs until T+700 while next_ is T+300, the next wait returns at once and moves
    // next_ to T+900, dropping T+600.
    do {
      next_ += period_;
    } while (next_ <= now);
    return true;
  }

  void stop() override {
    {
      std::lock_guard lock(mu_);
      stopped_ = true;
    }
    wake_.notify_all();
  }

 private:
  std::chrono::milliseconds period_;
  std::chrono::steady_clock::time_point next_;
  std::mutex mu_;
  std::condition_variable wake_;
  bool stopped_ = false;
};

// The process's one task.
struct AutoSyncTask {
  std::mutex mu;
  std::shared_ptr<SyncTicker> ticker;
  std::thread thread;
};

AutoSyncTask& task() {
  static auto* t = new AutoSyncTask();  // never destroyed: stopped at shut-down
  return *t;
}

}  // namespace

std::unique_ptr<SyncTicker> periodic_ticker(std::chrono::milliseconds period) {
  return std::make_unique<PeriodicTicker>(period);
}

void auto_sync_tick(int tick, const platform::StderrLog& log) {
  if (!books::current_book_ref().db || cloud::loadSessionLocal().empty()) return;
  if (auto upload = sync_upload(); !upload) log.write("自动同步失败: " + user_text(upload.error()));
  if (tick % 3 != 0) return;
  if (auto failure = master_sync_failure(sync_master_data())) log.write("自动基础档案同步失败: " + *failure);
}

bool start_auto_sync(std::unique_ptr<SyncTicker> ticker, platform::StderrLog log) {
  AutoSyncTask& t = task();
  std::lock_guard lock(t.mu);
  if (t.ticker) return false;
  // Shared so that stop_auto_sync can stop the ticker while the thread still waits on it.
  std::shared_ptr<SyncTicker> shared = std::move(ticker);
  t.ticker = shared;
  t.thread = std::thread([shared, log = std::move(log)] {
    int tick = 0;
    while (shared->wait_tick()) {
      ++tick;
      try {
        auto_sync_tick(tick, log);
      } catch (const std::exception& e) {
        log.write(std::string("自动同步失败: ") + e.what());
      }
      shared->tick_done();
    }
  });
  return true;
}

void PsiStartAutoSync() { (void)start_auto_sync(periodic_ticker(kAutoSyncPeriod), platform::StderrLog("[sync] ")); }

void stop_auto_sync() {
  AutoSyncTask& t = task();
  std::shared_ptr<SyncTicker> ticker;
  std::thread thread;
  {
    std::lock_guard lock(t.mu);
    ticker = std::exchange(t.ticker, nullptr);
    thread = std::move(t.thread);
  }
  if (!ticker) return;
  ticker->stop();
  if (thread.joinable()) thread.join();
}

bool auto_sync_running() {
  AutoSyncTask& t = task();
  std::lock_guard lock(t.mu);
  return t.ticker != nullptr;
}

}  // namespace orlu::sync
