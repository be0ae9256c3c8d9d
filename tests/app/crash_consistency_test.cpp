// Books survive a crash at any moment: a child process saves, approves,
// unapproves and deletes orders, payments, stocktakes and transfers through
// the binding table in two threads, on a real plain or sealed book, and is
// killed with SIGKILL at a random moment; after each kill the next start of
// the program finds a whole book holding everything that was acknowledged,
// and no plain working copy left behind.
// ORLU_CRASH_ROUNDS sets the rounds per kind of book (10 by default).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/binding.h"
#include "app/wiring.h"
#include "base/files.h"
#include "books/book_lifecycle.h"
#include "books/book_recovery.h"
#include "books/current_book.h"
#include "support/book_checker.h"
#include "support/book_registry_fixture.h"
#include "support/child_process.h"

namespace orlu {
namespace {

namespace fs = std::filesystem;
using State = testing::AcknowledgedDocument::State;
using testing::Child;
using testing::wait_until;

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v == nullptr ? "" : v;
}

constexpr const char* kPassword = "口令1234";
constexpr int kDefaultRounds = 10;
// A child is killed after 1 to this many acknowledged operations.
constexpr int kKillRange = 40;

const char* state_word(State s) {
  switch (s) {
    case State::kApproved:
      return "approved";
    case State::kDraft:
      return "draft";
    case State::kDeleted:
      return "deleted";
    case State::kPresent:
      break;
  }
  return "present";
}

State state_of(const std::string& word) {
  if (word == "approved") return State::kApproved;
  if (word == "draft") return State::kDraft;
  if (word == "deleted") return State::kDeleted;
  return State::kPresent;
}

// The child's record of what it did, one line per write so that a kill
// leaves whole lines only: "<thread> begin|ack|saved <table> <id> <state>
// <link>", where the link of a payment is its order ("sales_order:7"), else "-".
class AckLog {
 public:
  explicit AckLog(const fs::path& path) : fd_(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600)) {}
  ~AckLog() { ::close(fd_); }
  void line(int thread, const char* what, const std::string& table, std::int64_t id, State state,
            const std::string& link = "-") {
    const std::string text = std::to_string(thread) + " " + what + " " + table + " " + std::to_string(id) + " " +
                             state_word(state) + " " + link + "\n";
    ASSERT_EQ(::write(fd_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

 private:
  int fd_;
};

// One worker of the child: random operations on the open book, forever.
// Each worker changes only the documents of its own parity of id, so that
// the record of two changes of one document is never out of order.
void work(BindingTable& table, AckLog& log, int thread, unsigned seed) {
  std::mt19937 rng(seed);
  auto pick = [&](const std::string& sql) -> std::int64_t {
    auto db = books::psiGetDB();
    if (!db) return 0;
    auto row = (*db)->QueryRow(sql + " ORDER BY RANDOM() LIMIT 1");
    return row && *row ? (*row)->get_int(0) : 0;
  };
  auto own = [&](const std::string& sql) {
    return pick(sql + (sql.contains(" WHERE ") ? " AND " : " WHERE ") + "id % 2 = " + std::to_string(thread));
  };
  auto call = [&](const std::string& name, Json args) {
    CallOutcome out = table.call(name, args);
    return out.ok ? out.value : Json{{"success", false}};
  };
  // Runs an operation on an existing document, recorded before and after.
  auto change = [&](const std::string& op, const std::string& table_name, std::int64_t id, State after) {
    if (id == 0) return;
    log.line(thread, "begin", table_name, id, after);
    if (call(op, Json::array({id}))["success"] == true) log.line(thread, "ack", table_name, id, after);
  };
  auto saved = [&](const std::string& op, const std::string& table_name, Json doc, State state,
                   const std::string& link = "-") {
    log.line(thread, "begin", table_name, 0, state);
    Json answer = call(op, Json::array({std::move(doc)}));
    if (answer["success"] == true) {
      log.line(thread, "saved", table_name, answer["data"]["id"].get<std::int64_t>(), state, link);
    }
  };
  const std::int64_t tracked = pick("SELECT id FROM product WHERE track_stock = 1");
  const std::int64_t service = pick("SELECT id FROM product WHERE track_stock = 0");
  for (;;) {
    const std::int64_t main_store = pick("SELECT id FROM warehouse WHERE name = '总仓'");
    const std::int64_t shop = pick("SELECT id FROM warehouse WHERE name = '门店'");
    const double quantity = static_cast<double>(rng() % 5 + 1);
    switch (rng() % 12) {
      case 0:
      case 1:
        saved("PsiSavePurchaseOrder", "purchase_order",
              {{"warehouse_id", main_store},
               {"supplier_name", "供应商"},
               {"items",
                {{{"product_id", tracked}, {"quantity", quantity}, {"price", 2}},
                 {{"product_id", service}, {"quantity", 1}, {"price", 5}}}}},
              State::kDraft);
        break;
      case 2:
        saved("PsiSaveSalesOrder", "sales_order",
              {{"warehouse_id", main_store}, {"items", {{{"product_id", tracked}, {"quantity", 1}, {"price", 9}}}}},
              State::kDraft);
        break;
      case 3:
        change("PsiApprovePurchaseOrder", "purchase_order",
               own("SELECT id FROM purchase_order WHERE COALESCE(audit_status, 0) = 0"), State::kApproved);
        break;
      case 4:
        change("PsiApproveSalesOrder", "sales_order",
               own("SELECT id FROM sales_order WHERE COALESCE(audit_status, 0) = 0"), State::kApproved);
        break;
      case 5: {
        const bool purchase = rng() % 2 == 0;
        const std::string t = purchase ? "purchase_order" : "sales_order";
        change(purchase ? "PsiUnapprovePurchaseOrder" : "PsiUnapproveSalesOrder", t,
               own("SELECT id FROM " + t + " WHERE audit_status = 1"), State::kDraft);
        break;
      }
      case 6: {
        const bool purchase = rng() % 2 == 0;
        const std::string t = purchase ? "purchase_order" : "sales_order";
        change(purchase ? "PsiDeletePurchaseOrder" : "PsiDeleteSalesOrder", t,
               own("SELECT id FROM " + t + " WHERE COALESCE(audit_status, 0) = 0"), State::kDeleted);
        break;
      }
      case 7: {
        const bool purchase = rng() % 2 == 0;
        const std::string order_table = purchase ? "purchase_order" : "sales_order";
        const std::int64_t order = pick("SELECT id FROM " + order_table);
        if (order == 0) break;
        saved(
            "PsiAddPayment", "payment_record",
            {{"biz_type", purchase ? "purchase" : "sales"}, {"order_id", order}, {"amount", 1}, {"pay_method", "cash"}},
            State::kPresent, order_table + ":" + std::to_string(order));
        break;
      }
      case 8:
        change("PsiDeletePayment", "payment_record", own("SELECT id FROM payment_record"), State::kDeleted);
        break;
      case 9:
        saved("PsiSaveStockAdjust", "stock_adjust",
              {{"warehouse_id", shop},
               {"items", {{{"product_id", tracked}, {"actual_qty", quantity}, {"cost_price", 2}}}},
               {"batches", nullptr}},
              State::kPresent);
        break;
      case 10:
        saved("PsiSaveStockTransfer", "stock_transfer",
              {{"from_warehouse_id", main_store},
               {"to_warehouse_id", shop},
               {"items", {{{"product_id", tracked}, {"quantity", 1}, {"cost_price", 2}}}}},
              State::kPresent);
        break;
      default: {
        const bool adjust = rng() % 2 == 0;
        const std::string t = adjust ? "stock_adjust" : "stock_transfer";
        change(adjust ? "PsiDeleteStockAdjust" : "PsiDeleteStockTransfer", t, own("SELECT id FROM " + t),
               State::kDeleted);
      }
    }
  }
}

// The child side: opens the book and works on it in two threads until killed.
TEST(CrashConsistencyChild, Run) {
  if (env("ORLU_CRASH_WORK").empty()) GTEST_SKIP() << "runs only as a child process of the crash test";
  wire_features();
  const fs::path data = env("ORLU_CHILD_DATA");
  auto opened = books::open_book(data, std::stoll(env("ORLU_CHILD_BOOK")), env("ORLU_CHILD_PASSWORD"));
  ASSERT_TRUE(opened) << testing::error_text(opened);
  App app{AppOptions{}};
  BindingTable table;
  app.register_bindings(table);
  AckLog log(env("ORLU_CRASH_WORK"));
  const unsigned seed = static_cast<unsigned>(std::stoul(env("ORLU_CHILD_SEED")));
  std::thread other([&] { work(table, log, 1, seed + 1); });
  work(table, log, 0, seed);
  other.join();
}

class CrashConsistencyTest : public testing::BookRegistryTest {
 protected:
  using Key = std::pair<std::string, std::int64_t>;  // table, id

  int rounds() {
    const std::string text = env("ORLU_CRASH_ROUNDS");
    return text.empty() ? kDefaultRounds : std::stoi(text);
  }
  fs::path log_path() { return root() / "acks.log"; }
  std::vector<std::string> log_lines() {
    std::vector<std::string> lines;
    std::istringstream in(read_file(log_path()).value_or(""));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // Takes in what the killed child acknowledged. A document whose change was
  // under way at the kill may be either way: it is left out until it is
  // acknowledged again. A save recorded after the other worker already
  // changed the new document says nothing new.
  void take_in_log() {
    std::map<int, Key> under_way;
    std::set<Key> seen;
    for (const auto& line : log_lines()) {
      std::istringstream in(line);
      int thread = 0;
      std::string what;
      Key doc;
      std::string state;
      std::string link;
      in >> thread >> what >> doc.first >> doc.second >> state >> link;
      if (what == "begin") {
        under_way[thread] = doc;
      } else {
        under_way.erase(thread);
        ++acknowledged_;
        if (what == "saved" && seen.contains(doc)) continue;
        expected_[doc] = state_of(state);
        if (link != "-") {
          const auto colon = link.find(':');
          paid_orders_[doc] = {link.substr(0, colon), std::stoll(link.substr(colon + 1))};
        }
      }
      seen.insert(doc);
    }
    for (const auto& [thread, doc] : under_way) expected_.erase(doc);
    fs::remove(log_path());
  }
  // What the book must show. A payment goes with its order: it is expected
  // only while its order is.
  std::vector<testing::AcknowledgedDocument> expected() const {
    std::vector<testing::AcknowledgedDocument> docs;
    for (const auto& [key, state] : expected_) {
      if (auto paid = paid_orders_.find(key); paid != paid_orders_.end()) {
        auto order = expected_.find(paid->second);
        if (order == expected_.end() || order->second == State::kDeleted) continue;
      }
      docs.push_back({key.first, key.second, state});
    }
    return docs;
  }

  void run_rounds(const std::string& password) {
    books::PsiTenantMeta book = create(password.empty() ? "明账" : "密账");
    ASSERT_TRUE(books::open_book(data_dir(), book.id, ""));
    exec("INSERT INTO warehouse (name, is_default) VALUES ('总仓', 0)");
    exec("INSERT INTO warehouse (name, is_default) VALUES ('门店', 0)");
    exec("INSERT INTO product (code, name, track_stock) VALUES ('A', '商品', 1)");
    exec("INSERT INTO product (code, name, track_stock) VALUES ('S', '服务', 0)");
    ASSERT_TRUE(books::psiCloseCurrentDB());
    if (!password.empty()) seal(book.id, password);

    std::mt19937 rng(::testing::UnitTest::GetInstance()->random_seed());
    for (int round = 0; round < rounds(); ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      // Killed once it has acknowledged a random number of operations, from
      // a band of its own: the rounds together kill early, midway and late
      // in the 40 operations however few they are.
      const int bands = std::min(rounds(), kKillRange);
      const int width = kKillRange / bands;
      const std::size_t kill_after = static_cast<std::size_t>(round % bands * width + rng() % width + 1);
      {
        Child child("CrashConsistencyChild.Run",
                    {"ORLU_CRASH_WORK=" + log_path().string(), "ORLU_CHILD_DATA=" + data_dir().string(),
                     "ORLU_CHILD_BOOK=" + std::to_string(book.id), "ORLU_CHILD_PASSWORD=" + password,
                     "ORLU_CHILD_SEED=" + std::to_string(rng())});
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(wait_until([&] { return log_lines().size() >= kill_after; })) << "the child stopped working";
        child.kill_now();
      }
      take_in_log();

      // The next start of the program.
      books::recover_books(data_dir());
      auto opened = books::open_book(data_dir(), book.id, password);
      ASSERT_TRUE(opened) << testing::error_text(opened);
      auto db = books::psiGetDB();
      ASSERT_TRUE(db);
      const auto faults = testing::book_faults(**db, expected());
      ASSERT_TRUE(faults.empty()) << testing::faults_text(faults);
      ASSERT_TRUE(books::psiCloseCurrentDB());
      EXPECT_TRUE(temp_files().empty()) << "a plain working copy was left behind";
    }
    std::printf("%d rounds, %d operations acknowledged, %zu documents checked, nothing lost\n", rounds(), acknowledged_,
                expected_.size());
  }

 private:
  std::map<Key, State> expected_;
  std::map<Key, Key> paid_orders_;  // payment -> its order
  int acknowledged_ = 0;
};

TEST_F(CrashConsistencyTest, APlainBookKilledAtRandomKeepsEverythingAcknowledged) { run_rounds(""); }

TEST_F(CrashConsistencyTest, ASealedBookKilledAtRandomKeepsEverythingAcknowledged) { run_rounds(kPassword); }

}  // namespace
}  // namespace orlu
