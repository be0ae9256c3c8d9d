// Sixteen threads of bound calls on one book at once (order saves and
// approvals, payments, stocktakes, and the book closed and opened again in
// between): no call answers a busy database, every acknowledged save and
// approval is in the book afterwards, and the book is whole.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/binding.h"
#include "base/app_config.h"
#include "base/config_dir.h"
#include "books/book_lifecycle.h"
#include "books/current_book.h"
#include "db/database.h"
#include "platform/stand_ins.h"
#include "support/book_registry_fixture.h"

namespace orlu {
namespace {

constexpr int kThreads = 16;
constexpr int kRounds = 12;
constexpr int kReopens = 6;

// What the threads were told, gathered under one lock.
struct Outcomes {
  std::mutex mu;
  std::map<std::string, int> failures;  // message -> count
  std::set<std::int64_t> saved;         // purchase orders acknowledged as saved
  std::set<std::int64_t> approved;      // ... and as approved
  std::set<std::int64_t> adjusts;       // stocktakes acknowledged as saved
  int payments = 0;
  int calls = 0;

  void note(const Json& answer) {
    std::lock_guard lock(mu);
    ++calls;
    if (answer.value("success", false) != true) ++failures[answer.value("message", std::string("(no message)"))];
  }
};

// The texts of a database that was busy, in English from SQLite or in ours.
bool is_busy_text(const std::string& message) {
  for (const char* word : {"locked", "busy", "BUSY", "繁忙"}) {
    if (message.find(word) != std::string::npos) return true;
  }
  return false;
}

class BoundCallStress : public testing::BookRegistryTest {
 protected:
  void SetUp() override {
    BookRegistryTest::SetUp();
    ASSERT_TRUE(write_psi_config(psiConfigPath(), {data_dir().string(), ""}));
    ::testing::internal::CaptureStderr();
    app_.startup({&window_, &dialogs_, &urls_});
    (void)::testing::internal::GetCapturedStderr();
    app_.register_bindings(table_);
  }
  void TearDown() override {
    app_.shutdown();
    BookRegistryTest::TearDown();
  }
  Json call(const std::string& name, Json args) {
    auto out = table_.call(name, args);
    EXPECT_TRUE(out.ok) << name << ": " << out.error;
    return out.value;
  }
  // Calls again, once the book is open again, while the answer is that the
  // book is closed (as the interface would after the user chose the book);
  // each answer is noted.
  Json call_on_book(Outcomes& out, const std::string& name, const Json& args) {
    for (;;) {
      Json answer = call(name, args);
      out.note(answer);
      const std::string message = answer.value("message", std::string());
      if (message != books::kNoBookOpen && message != db::kClosedMessage) return answer;
      while (!books::current_book_ref().db) std::this_thread::yield();
    }
  }

  platform::RecordingWindow window_;
  platform::ScriptedDialogs dialogs_;
  platform::RecordingUrlOpener urls_;
  App app_{AppOptions{}};
  BindingTable table_;
};

TEST_F(BoundCallStress, SixteenThreadsNeverSeeABusyBook) {
  auto made = create("并发");
  ASSERT_EQ(call("PsiOpenTenant", Json::array({made.id, ""}))["success"], true);
  exec("INSERT INTO product (code, name, track_stock) VALUES ('S1', '货品', 1)");
  const std::int64_t product = std::stoll(query_text("SELECT id FROM product WHERE code = 'S1'"));
  const std::int64_t warehouse =
      std::stoll(query_text("SELECT id FROM warehouse ORDER BY is_default DESC, id LIMIT 1"));
  // Orders for payments, large enough that no payment is refused as too much.
  exec(
      "INSERT INTO purchase_order (order_no, supplier_id, order_date, total_amount) VALUES "
      "('PO-PAY', 0, '2026-03-01', 1000000)");
  const std::int64_t pay_order = std::stoll(query_text("SELECT id FROM purchase_order WHERE order_no = 'PO-PAY'"));
  const std::string pay_method = query_text("SELECT code FROM pay_method ORDER BY id LIMIT 1");

  Outcomes out;
  std::atomic<int> ready{0};
  std::atomic<int> done{0};  // operations of the other threads finished
  auto worker = [&](int t) {
    ready.fetch_add(1);
    while (ready.load() < kThreads) std::this_thread::yield();
    if (t == kThreads - 1) {
      // Closes the book and opens it again, as choosing it once more does,
      // spread over the others' work so that most of it finds the book open.
      constexpr int kOthers = (kThreads - 1) * kRounds;
      for (int r = 1; r <= kReopens; ++r) {
        while (done.load() < r * kOthers / (kReopens + 1)) std::this_thread::yield();
        out.note(call("PsiOpenTenant", Json::array({made.id, ""})));
      }
      return;
    }
    for (int round = 0; round < kRounds; ++round, done.fetch_add(1)) {
      switch ((t + round) % 3) {
        case 0: {
          Json saved = call_on_book(out, "PsiSavePurchaseOrder",
                                    Json::array({{{"warehouse_id", warehouse},
                                                  {"items", {{{"product_id", product}, {"quantity", 1}, {"price", 2}}}},
                                                  {"batches", nullptr}}}));
          if (saved.value("success", false) != true) break;
          const std::int64_t id = saved["data"]["id"];
          {
            std::lock_guard lock(out.mu);
            out.saved.insert(id);
          }
          Json approved = call_on_book(out, "PsiApprovePurchaseOrder", Json::array({id}));
          if (approved.value("success", false) == true) {
            std::lock_guard lock(out.mu);
            out.approved.insert(id);
          }
          break;
        }
        case 1: {
          Json paid = call_on_book(
              out, "PsiAddPayment",
              Json::array(
                  {{{"biz_type", "purchase"}, {"order_id", pay_order}, {"amount", 1}, {"pay_method", pay_method}}}));
          if (paid.value("success", false) == true) {
            std::lock_guard lock(out.mu);
            ++out.payments;
          }
          break;
        }
        default: {
          Json adjust = call_on_book(
              out, "PsiSaveStockAdjust",
              Json::array(
                  {{{"warehouse_id", warehouse},
                    {"items", {{{"product_id", product}, {"system_qty", 0}, {"actual_qty", round}, {"cost_price", 2}}}},
                    {"batches", nullptr}}}));
          if (adjust.value("success", false) == true && adjust["data"].contains("id")) {
            std::lock_guard lock(out.mu);
            out.adjusts.insert(adjust["data"]["id"].get<std::int64_t>());
          }
          break;
        }
      }
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(worker, t);
  for (auto& th : threads) th.join();

  for (const auto& [message, n] : out.failures) {
    EXPECT_FALSE(is_busy_text(message)) << n << " × " << message;
  }
  ASSERT_EQ(call("PsiOpenTenant", Json::array({made.id, ""}))["success"], true);
  EXPECT_EQ(query_text("PRAGMA integrity_check"), "ok");
  // Every acknowledged save and approval is there.
  for (std::int64_t id : out.saved) {
    EXPECT_EQ(query_text("SELECT COUNT(*) FROM purchase_order WHERE id = " + std::to_string(id)), "1") << id;
  }
  for (std::int64_t id : out.adjusts) {
    EXPECT_EQ(query_text("SELECT COUNT(*) FROM stock_adjust WHERE id = " + std::to_string(id)), "1") << id;
  }
  for (std::int64_t id : out.approved) {
    EXPECT_NE(
        query_text("SELECT COUNT(*) FROM stock_log WHERE biz_type = 'purchase' AND biz_id = " + std::to_string(id)),
        "0")
        << id;
  }
  EXPECT_EQ(query_text("SELECT COUNT(*) FROM payment_record WHERE order_id = " + std::to_string(pay_order)),
            std::to_string(out.payments));
  // Most calls got through: the closing and opening is only one thread of sixteen.
  EXPECT_GT(out.saved.size(), 0u);
  EXPECT_GT(out.payments, 0);
  std::string summary;
  for (const auto& [message, n] : out.failures) summary += std::to_string(n) + " × " + message + "\n";
  std::cout << out.calls << " calls; failures:\n" << summary;
}

}  // namespace
}  // namespace orlu
