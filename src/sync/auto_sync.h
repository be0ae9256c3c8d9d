#pragma once
// Automatic synchronisation: while the program runs, one task uploads the
// open book's documents every 300 seconds (the first time 300 seconds after
// the start) and runs a master-data synchronisation on every third tick.
// Ticks are counted whether or not they do anything, so the master data
// follows on the third, sixth, ... tick after the start. Failures only go to
// the standard-error log ("[sync] 自动同步失败: ...",
// "[sync] 自动基础档案同步失败: ..."). One task per process: the interface
// asks for it at every sign-in.
#include <chrono>
#include <memory>

#include "platform/stderr_log.h"

namespace orlu::sync {

inline constexpr std::chrono::milliseconds kAutoSyncPeriod = std::chrono::seconds(300);

// Where the task's ticks come from; tests give one that they fire by hand.
class SyncTicker {
 public:
  virtual ~SyncTicker() = default;
  // Waits for the next tick; false when the task is to end.
  virtual bool wait_tick() = 0;
  // Makes a waiting (or the next) wait_tick() answer false.
  virtual void stop() = 0;
  // Told after the work of each tick is done.
  virtual void tick_done() {}
};

// Ticks every `period` of the steady clock, the first one `period` after it
// is made; ticks missed during a long tick are not made up.
std::unique_ptr<SyncTicker> periodic_ticker(std::chrono::milliseconds period);

// The work of tick number `tick` (counted from 1): nothing without an open
// book or a login; otherwise the upload, and on every third tick the
// master-data synchronisation whatever the upload's outcome.
void auto_sync_tick(int tick, const platform::StderrLog& log);

// Starts the process's task on the standard ticker (300 seconds); a task
// already running makes it return at once.
void PsiStartAutoSync();
// The same with a ticker and log of the caller's; false when a task runs already.
bool start_auto_sync(std::unique_ptr<SyncTicker> ticker, platform::StderrLog log);
// Ends the task, waiting for a tick under way (shut-down); it can start again.
void stop_auto_sync();
bool auto_sync_running();

}  // namespace orlu::sync
