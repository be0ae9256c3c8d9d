// The automatic synchronisation task, driven by a ticker the test fires by
// hand: what each tick does, how ticks are counted, and that a process keeps
// one task.
#include "sync/auto_sync.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "books/current_book.h"
#include "support/book_cloud_fixture.h"

namespace orlu::sync {
namespace {

using testing::FakeReply;

// A ticker that ticks when the test says so; the test waits until the
// task has done the tick's work.
class HandTicker final : public SyncTicker {
 public:
  struct State {
    std::mutex mu;
    std::condition_variable cv;
    int fired = 0;
    int taken = 0;
    int done = 0;
    bool stopped = false;
  };
  explicit HandTicker(std::shared_ptr<State> s) : s_(std::move(s)) {}

  bool wait_tick() override {
    std::unique_lock lock(s_->mu);
    s_->cv.wait(lock, [this] { return s_->stopped || s_->fired > s_->taken; });
    if (s_->stopped) return false;
    ++s_->taken;
    return true;
  }
  void stop() override {
    std::lock_guard lock(s_->mu);
    s_->stopped = true;
    s_->cv.notify_all();
  }
  void tick_done() override {
    std::lock_guard lock(s_->mu);
    ++s_->done;
    s_->cv.notify_all();
  }

 private:
  std::shared_ptr<State> s_;
};

class AutoSync : public testing::OpenBookCloudTest {
 protected:
  void SetUp() override {
    OpenBookCloudTest::SetUp();
    cloud_.set_vip_push_assigns(false);
  }
  void TearDown() override {
    stop_auto_sync();
    OpenBookCloudTest::TearDown();
  }
  bool start() {
    return start_auto_sync(std::make_unique<HandTicker>(ticks_), platform::StderrLog("[sync] ", [this](const auto& l) {
                             std::lock_guard lock(log_mu_);
                             lines_.push_back(l);
                           }));
  }
  // Fires one tick and waits until the task has done its work.
  void tick() {
    std::unique_lock lock(ticks_->mu);
    const int target = ++ticks_->fired;
    ticks_->cv.notify_all();
    ticks_->cv.wait(lock, [&] { return ticks_->done >= target; });
  }
  std::vector<std::string> lines() {
    std::lock_guard lock(log_mu_);
    return lines_;
  }
  std::size_t uploads() const { return cloud_.received("/api/sync/upload").size(); }
  std::size_t master_runs() const { return cloud_.received("/api/sync/master/push").size(); }
  void add_order() {
    exec("INSERT INTO sales_order (order_no, order_date) VALUES (?, '2026-01-01')", {"SO" + std::to_string(++orders_)});
  }

  std::shared_ptr<HandTicker::State> ticks_ = std::make_shared<HandTicker::State>();
  std::mutex log_mu_;
  std::vector<std::string> lines_;
  int orders_ = 0;
};

TEST_F(AutoSync, EveryThirdTickRunsTheMasterDataEvenAfterAFailedUpload) {
  sign_in_owner();
  add_order();
  cloud_.script("/api/sync/upload", FakeReply::refuse("服务维护中"));
  ASSERT_TRUE(start());

  tick();
  tick();
  EXPECT_EQ(uploads(), 2u);
  EXPECT_EQ(master_runs(), 0u);
  tick();
  EXPECT_EQ(uploads(), 3u);
  EXPECT_EQ(master_runs(), 1u);
  auto logged = lines();
  ASSERT_EQ(logged.size(), 3u);
  for (const auto& line : logged) EXPECT_TRUE(line.ends_with("[sync] 自动同步失败: 服务维护中\n")) << line;
}

TEST_F(AutoSync, TicksWithoutBookOrLoginDoNothingButCount) {
  ASSERT_TRUE(start());
  tick();  // nobody signed in
  sign_in_owner();
  auto book = books::take_current_book();
  tick();  // no open book
  books::publish_current_book(1, book);
  for (const auto& r : cloud_.received()) EXPECT_FALSE(r.path.starts_with("/api/sync/")) << r.path;

  add_order();
  tick();
  EXPECT_EQ(uploads(), 1u);
  EXPECT_EQ(master_runs(), 1u);
  // Nothing new is no failure and leaves no line.
  tick();
  tick();
  EXPECT_EQ(uploads(), 1u);
  EXPECT_EQ(master_runs(), 1u);
  tick();
  EXPECT_EQ(master_runs(), 2u);
  EXPECT_TRUE(lines().empty());
}

TEST_F(AutoSync, AFailedMasterDataRunIsLogged) {
  sign_in_owner();
  cloud_.script("/api/sync/master/push", FakeReply::refuse("档案服务维护中"));
  ASSERT_TRUE(start());
  tick();
  tick();
  tick();
  auto logged = lines();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_TRUE(logged[0].ends_with("[sync] 自动基础档案同步失败: 商品档案上行失败（档案服务维护中），下行 0 条\n"))
      << logged[0];
}

TEST_F(AutoSync, OneTaskPerProcess) {
  EXPECT_FALSE(auto_sync_running());
  ASSERT_TRUE(start());
  EXPECT_TRUE(auto_sync_running());
  auto second = std::make_shared<HandTicker::State>();
  EXPECT_FALSE(start_auto_sync(std::make_unique<HandTicker>(second), platform::StderrLog("[sync] ")));
  PsiStartAutoSync();  // returns at once: the task runs already
  EXPECT_TRUE(auto_sync_running());

  stop_auto_sync();
  EXPECT_FALSE(auto_sync_running());
  EXPECT_TRUE(ticks_->stopped);
  // Once stopped it can start again.
  ticks_ = std::make_shared<HandTicker::State>();
  EXPECT_TRUE(start());
}

}  // namespace
}  // namespace orlu::sync
