#pragma once
// Runs each task on a thread of its own and keeps count, so that shut-down
// can wait for the work that is still under way.
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

namespace orlu {

class TaskRunner {
 public:
  TaskRunner() = default;
  TaskRunner(const TaskRunner&) = delete;
  TaskRunner& operator=(const TaskRunner&) = delete;
  ~TaskRunner();

  // Starts `task` on a new thread. Exceptions escaping the task are swallowed.
  void spawn(std::function<void()> task);
  // Blocks until no task is running.
  void wait_idle();
  std::size_t running() const;

 private:
  mutable std::mutex mu_;
  std::condition_variable idle_;
  std::size_t running_ = 0;
};

// The runner shared by bound calls and background tasks of the process.
TaskRunner& process_tasks();

}  // namespace orlu
