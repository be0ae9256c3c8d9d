#include "platform/desktop/main_thread.h"

#include <cstdio>
#include <exception>

#include <glib.h>

namespace orlu::platform::desktop {

namespace {

// A task must never let an exception into GLib's dispatch.
void run_task(const MainThread::Task& task, bool on_main_loop) noexcept {
  try {
    task(on_main_loop);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "[desktop] 主线程任务失败: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "[desktop] 主线程任务失败\n");
  }
}

}  // namespace

std::shared_ptr<MainThread> MainThread::create() { return std::shared_ptr<MainThread>(new MainThread()); }

bool MainThread::is_closed() const {
  std::lock_guard lock(mu_);
  return closed_;
}

void MainThread::post(Task task) {
  {
    std::unique_lock lock(mu_);
    if (!closed_) {
      tasks_.push_back(std::move(task));
      if (!scheduled_) {
        scheduled_ = true;
        // The source holds a reference, so the queue outlives a late dispatch.
        auto* self = new std::shared_ptr<MainThread>(shared_from_this());
        g_idle_add_full(G_PRIORITY_DEFAULT, &MainThread::dispatch, self,
                        [](gpointer p) { delete static_cast<std::shared_ptr<MainThread>*>(p); });
      }
      return;
    }
  }
  run_task(task, false);
}

int MainThread::dispatch(void* data) {
  (*static_cast<std::shared_ptr<MainThread>*>(data))->run_queued();
  return G_SOURCE_REMOVE;
}

void MainThread::run_queued() {
  std::deque<Task> batch;
  {
    std::lock_guard lock(mu_);
    scheduled_ = false;
    if (closed_) return;
    batch.swap(tasks_);
  }
  // A task may close the queue (e.g. by closing the window): the rest of the
  // batch is then refused rather than run against a window that is gone.
  for (auto& task : batch) run_task(task, !is_closed());
}

void MainThread::close() {
  std::deque<Task> refused;
  {
    std::lock_guard lock(mu_);
    closed_ = true;
    refused.swap(tasks_);
  }
  for (auto& task : refused) run_task(task, false);
}

}  // namespace orlu::platform::desktop
