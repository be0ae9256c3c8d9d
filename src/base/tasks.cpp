/*
 * Counts running tasks under one mutex. spawn increments the count before starting a detached
 * thread, and that thread decrements it after the task returns or throws. The last thread to
 * finish wakes wait_idle, and the destructor waits for idle, so no thread touches a destroyed
 * runner.
 */
#include "base/tasks.h"

#include <thread>

namespace orlu {

TaskRunner::~TaskRunner() { wait_idle(); }

void TaskRunner::spawn(std::function<void()> task) {
  {
    std::lock_guard lock(mu_);
    ++running_;
  }
  std::thread([this, task = std::move(task)]() mutable {
    try {
      task();
    } catch (...) {
    }
    std::lock_guard lock(mu_);
    if (--running_ == 0) idle_.notify_all();
  }).detach();
}

void TaskRunner::wait_idle() {
  std::unique_lock lock(mu_);
  idle_.wait(lock, [this] { return running_ == 0; });
}

std::size_t TaskRunner::running() const {
  std::lock_guard lock(mu_);
  return running_;
}

TaskRunner& process_tasks() {
  static auto* runner = new TaskRunner();  // never destroyed: detached tasks may outlive main
  return *runner;
}

}  // namespace orlu
