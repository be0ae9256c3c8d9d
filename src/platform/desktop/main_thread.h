#pragma once
// Hands work from any thread to the GTK main loop.
//
// A task is told whether it runs on the main loop (true) or was refused
// because the window has closed (false). A refused task runs on whichever
// thread posted it (or on the main thread while closing) and may touch only
// thread-safe state, e.g. fulfil a promise with a fallback value. Tasks that
// do run on the main loop may use the window's objects: the loop stops
// running tasks before the window is destroyed.
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace orlu::platform::desktop {

class MainThread : public std::enable_shared_from_this<MainThread> {
 public:
  using Task = std::function<void(bool on_main_loop)>;

  // Call on the thread that runs the GTK main loop.
  static std::shared_ptr<MainThread> create();

  MainThread(const MainThread&) = delete;
  MainThread& operator=(const MainThread&) = delete;

  bool is_current() const { return std::this_thread::get_id() == owner_; }
  bool is_closed() const;

  // Queues `task` for the main loop; refuses it at once when closed.
  void post(Task task);

  // Main thread only: refuses the queued tasks and every later one.
  void close();

  // Runs `fn` on the main loop and waits for its answer; runs it directly when
  // called on the main thread. Answers `fallback` once the window has closed.
  template <class T, class F>
  T call(F fn, T fallback) {
    if (is_current()) return is_closed() ? fallback : fn();
    auto promise = std::make_shared<std::promise<T>>();
    auto future = promise->get_future();
    post([promise, fn = std::move(fn), fallback](bool on_main_loop) mutable {
      try {
        promise->set_value(on_main_loop ? fn() : fallback);
      } catch (...) {
        try {
          promise->set_value(fallback);
        } catch (...) {  // already answered
        }
      }
    });
    return future.get();
  }

 private:
  MainThread() : owner_(std::this_thread::get_id()) {}
  static int dispatch(void* data);
  void run_queued();

  const std::thread::id owner_;
  mutable std::mutex mu_;
  std::deque<Task> tasks_;
  bool closed_ = false;
  bool scheduled_ = false;
};

}  // namespace orlu::platform::desktop
