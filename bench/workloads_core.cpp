// Workloads of the inventory core: saving and approving orders, numbering,
// the order, product and partner lists, the SDK endpoint under load, and the
// membership and cashier-shift reads.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "base/clock.h"
#include "base/dates.h"
#include "bench.h"
#include "books/current_book.h"
#include "core/documents/numbering.h"
#include "env.h"
#include "platform/local_socket.h"
#include "pos/pos_shifts.h"

namespace orlu::bench {

namespace {

using Clock = std::chrono::steady_clock;

// Registers inventory-core benchmarks, each pairing a program call with a bare SQL baseline on the
// same book. A setup opens a book, prepares baseline statements on a separate `RawDb` connection,
// and returns `Sides`: two timed callables and a teardown that closes the environment. The SDK
// workload adds a summary text. `master_of` picks one warehouse, customer and product set, so
// orders built for both sides carry the same lines. `sdk_round` drives concurrent socket clients
// and an optional approver thread through a mutex-guarded queue and returns the p99 call latency.
// Times are in milliseconds.
double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Returns the program's handle for the open book, or stops the workload if there is none.
std::shared_ptr<db::Database> current_db() {
  auto db = books::psiGetDB();
  if (!db) fail_workload(db.error().message);
  return *db;
}

struct Master {
  std::int64_t warehouse = 0;
  std::vector<std::int64_t> products;
  std::int64_t customer = 0;
};

// Takes the default warehouse, the first ten products whose code starts with B, and the lowest-id
// customer whose code starts with C. If fewer products match, orders simply have fewer lines.
Master master_of(RawDb& db) {
  Master m;
  m.warehouse = db.scalar("SELECT id FROM warehouse WHERE is_default = 1 ORDER BY id LIMIT 1");
  Stmt s(db.get(), "SELECT id FROM product WHERE code LIKE 'B%' ORDER BY id LIMIT 10");
  while (s.step()) m.products.push_back(s.int_at(0));
  m.customer = db.scalar("SELECT MIN(id) FROM partner WHERE code LIKE 'C%'");
  return m;
}

// Line k has quantity 1 + k % 3 and price 12.5 + k. For example, k = 5 gives quantity 3, price
// 17.5 and amount 52.5. `BareSaveApprove` repeats these formulas so its rows match.
Json sales_order_json(const Master& m) {
  Json items = Json::array();
  for (std::size_t k = 0; k < m.products.size(); ++k) {
    const double q = 1 + static_cast<double>(k % 3), p = 12.5 + static_cast<double>(k);
    items.push_back({{"product_id", m.products[k]},
                     {"quantity", q},
                     {"price", p},
                     {"amount", q * p},
                     {"unit", "个"},
                     {"unit_factor", 1}});
  }
  return {{"customer_id", m.customer}, {"warehouse_id", m.warehouse}, {"items", items}};
}

// The writes of saving and approving a 10-line sales order, as bare prepared
// statements in one transaction on a connection of its own.
class BareSaveApprove {
 public:
  // `db_` is declared before `m_`, so it is opened before `master_of(db_)` reads through it.
  // Reordering the members would break this.
  explicit BareSaveApprove(const fs::path& file)
      : db_(file),
        m_(master_of(db_)),
        // The day's last sequence as a number (past 999 a day, text order
        // would put ...999 last), by the index on the day's part and sequence.
        last_(db_.get(),
              "SELECT CAST(substr(order_no, 11) AS INTEGER) FROM sales_order WHERE substr(order_no, 1, 10) = ?1 "
              "ORDER BY CAST(substr(order_no, 11) AS INTEGER) DESC LIMIT 1"),
        header_(db_.get(),
                "INSERT INTO sales_order (order_no, customer_id, warehouse_id, order_date, total_amount, total_qty, "
                "remark, audit_status, operator_id, operator_name, member_id) VALUES (?, ?, ?, ?, ?, ?, '', 0, 0, '', "
                "0)"),
        line_(db_.get(),
              "INSERT INTO sales_order_item (order_id, product_id, sku_id, unit, unit_factor, quantity, price, "
              "amount, remark) VALUES (?, ?, 0, '个', 1, ?, ?, ?, '')"),
        stock_(db_.get(),
               "UPDATE stock SET quantity = quantity - ?, updated_at = datetime('now','localtime') "
               "WHERE product_id = ? AND warehouse_id = ?"),
        log_(db_.get(),
             "INSERT INTO stock_log (biz_type, biz_id, product_id, warehouse_id, direction, quantity, price) "
             "VALUES ('sales', ?, ?, ?, -1, ?, ?)"),
        approve_(db_.get(), "UPDATE sales_order SET audit_status = 1 WHERE id = ?") {}

  // The number is "SO", the local date without dashes, then a sequence of at least three digits.
  // For example, 2026-01-15 with last sequence 41 gives SO20260115042. The 10-character prefix is
  // why `last_` reads the sequence from character 11.
  void run() {
    const std::string day = local_date(now());
    std::string prefix = "SO";
    for (char c : day) {
      if (c != '-') prefix += c;
    }
    // The lock is taken before the last sequence is read, so the number drawn and the header that
    // uses it sit in one write transaction.
    db_.exec("BEGIN IMMEDIATE");
    last_.bind(1, prefix);
    std::int64_t seq = 0;
    if (last_.step()) seq = last_.int_at(0);
    last_.reset();
    const std::string number = fmt::format("{}{:03d}", prefix, seq + 1);
    // The totals use the same per-line formulas as the lines inserted below, so the header agrees
    // with its items.
    double total = 0, qty = 0;
    for (std::size_t k = 0; k < m_.products.size(); ++k) {
      total += (1 + static_cast<double>(k % 3)) * (12.5 + static_cast<double>(k));
      qty += 1 + static_cast<double>(k % 3);
    }
    header_.bind(1, number).bind(2, m_.customer).bind(3, m_.warehouse).bind(4, day).bind(5, total).bind(6, qty);
    header_.done();
    // The id of the header just inserted on this connection links the lines, stock rows and logs.
    const std::int64_t id = sqlite3_last_insert_rowid(db_.get());
    for (std::size_t k = 0; k < m_.products.size(); ++k) {
      const double q = 1 + static_cast<double>(k % 3), p = 12.5 + static_cast<double>(k);
      line_.bind(1, id).bind(2, m_.products[k]).bind(3, q).bind(4, p).bind(5, q * p);
      line_.done();
    }
    // Each line lowers the warehouse stock by its quantity and logs an outgoing movement
    // (direction -1) at its price.
    for (std::size_t k = 0; k < m_.products.size(); ++k) {
      const double q = 1 + static_cast<double>(k % 3), p = 12.5 + static_cast<double>(k);
      stock_.bind(1, q).bind(2, m_.products[k]).bind(3, m_.warehouse);
      stock_.done();
      log_.bind(1, id).bind(2, m_.products[k]).bind(3, m_.warehouse).bind(4, q).bind(5, p);
      log_.done();
    }
    approve_.bind(1, id);
    approve_.done();
    db_.exec("COMMIT");
  }

 private:
  RawDb db_;
  Master m_;
  Stmt last_, header_, line_, stock_, log_, approve_;
};

// Both sides create a new order on every run. The probe connection reads the master ids, and the
// order JSON is built once and copied into the timed lambda.
Sides save_and_approve(Env& env, BookKind kind) {
  env.open(kind);
  auto bare = std::make_shared<BareSaveApprove>(env.book(kind).file);
  RawDb probe(env.book(kind).file);
  const Json order = sales_order_json(master_of(probe));
  return {timed([&env, order] {
            Json saved = env.call("PsiSaveSalesOrder", Json::array({order}));
            // The approval uses the id returned by the save, so each run approves the order it
            // just created.
            env.call("PsiApproveSalesOrder", Json::array({saved["data"]["id"]}));
          }),
          timed([bare] { bare->run(); }), [&env] { env.close(); }};
}

// Runs the same pair of sides on the small book.
ORLU_BENCHMARK({.order = 100,
                .name = "save + approve a 10-line sales order, in process, small book",
                .baseline = "same writes as bare prepared SQL in one transaction",
                .runs = 41,
                .warmup = 5,
                .setup = [](Env& env) { return save_and_approve(env, BookKind::kSmall); }});

// Runs the same pair of sides on the 1M book, where numbering and stock updates hit larger tables.
ORLU_BENCHMARK({.order = 110,
                .name = "save + approve a 10-line sales order, in process, 1M",
                .baseline = "same writes as bare prepared SQL in one transaction",
                .runs = 41,
                .warmup = 5,
                .setup = [](Env& env) { return save_and_approve(env, BookKind::kRows1M); }});

ORLU_BENCHMARK({.order = 120,
                .name = "`psiNextOrderNo` at 1M",
                .baseline = "the day's last number by the number index, and the day's mark raised past it",
                .runs = 41,
                .setup = [](Env& env) -> Sides {
                  // The program side draws a number through `psiNextOrderNo`. The bare side reads
                  // the day's last stored number and raises its own mark past it.
                  env.open(BookKind::kRows1M);
                  auto db = current_db();
                  auto raw = std::make_shared<RawDb>(env.book(BookKind::kRows1M).file);
                  // The baseline draws from a table of its own, beside the program's marks.
                  auto last = std::make_shared<Stmt>(raw->get(),
                                                     "SELECT order_no FROM sales_order WHERE order_no >= ?1 AND "
                                                     "order_no < ?2 ORDER BY order_no DESC LIMIT 1");
                  // The mark table has one row per prefix and day.
                  raw->exec(
                      "CREATE TABLE IF NOT EXISTS bench_number_mark (prefix TEXT, day TEXT, last_seq INTEGER, "
                      "PRIMARY KEY (prefix, day))");
                  // On a repeat draw the stored mark becomes the larger of mark + 1 and the stored
                  // number + 1. For example, with stored number 7 and mark 12 it becomes 13.
                  // `RETURNING` hands back the drawn value in the same statement.
                  auto mark = std::make_shared<Stmt>(
                      raw->get(),
                      "INSERT INTO bench_number_mark (prefix, day, last_seq) VALUES (?1, ?2, ?3) ON CONFLICT "
                      "(prefix, day) DO UPDATE SET last_seq = MAX(last_seq + 1, excluded.last_seq) RETURNING last_seq");
                  return {timed([db] { (void)core::psiNextOrderNo(*db, "SO", "sales_order"); }),
                          timed([raw, last, mark] {
                            std::string day;
                            for (char c : local_date(now())) {
                              if (c != '-') day += c;
                            }
                            const std::string prefix = "SO" + day;
                            // The range from the prefix up to the prefix followed by ":" covers
                            // the prefix followed by digits, because ":" sorts right after "9".
                            // This lets the lookup use the number index.
                            last->bind(1, prefix).bind(2, prefix + ":");
                            std::int64_t stored = 0;
                            // The digits after the prefix are parsed as the sequence, for example
                            // SO20260115007 gives 7. With no order that day the sequence stays 0.
                            if (last->step()) stored = std::atoll(last->text_at(0).c_str() + prefix.size());
                            last->reset();
                            mark->bind(1, std::string_view("SO")).bind(2, day).bind(3, stored + 1);
                            std::int64_t drawn = 0;
                            if (mark->step()) drawn = mark->int_at(0);
                            mark->reset();
                            (void)fmt::format("{}{:03d}", prefix, drawn);
                          }),
                          [&env] { env.close(); }};
                }});

// The index-backed search the baseline uses: a trigram index of the order
// numbers and customer names in a side file, built once.
std::shared_ptr<RawDb> search_side(Env& env, BookKind kind) {
  // The side file lives in the scratch area, so it survives between setups and is built only when
  // it does not exist yet.
  const fs::path side = env.scratch("order-search-1m.db");
  const fs::path book = env.book(kind).file;
  const bool fresh = !fs::exists(side);
  if (fresh) std::ofstream(side).flush();  // an empty file: attaching does not create one
  auto raw = std::make_shared<RawDb>(book);
  // The index is attached to this connection only. The program's connection never sees it.
  raw->exec(fmt::format("ATTACH DATABASE '{}' AS side", side.string()));
  if (fresh) {
    // A contentless FTS5 table stores only the trigram index. Its rowid is the order id, which the
    // search query joins back to `sales_order`.
    raw->exec(
        "CREATE VIRTUAL TABLE side.order_search USING fts5(order_no, customer_name, content='', "
        "tokenize='trigram')");
    raw->exec(
        "INSERT INTO side.order_search (rowid, order_no, customer_name) SELECT o.id, o.order_no, "
        "COALESCE(pt.name, '') FROM sales_order o LEFT JOIN partner pt ON pt.id = o.customer_id");
  }
  return raw;
}

Sides order_search(Env& env, const std::string& keyword) {
  env.open(BookKind::kRows1M);
  auto raw = search_side(env, BookKind::kRows1M);
  // The inner query keeps the 200 newest matching order ids. The outer query joins only those to
  // customer, warehouse and member names.
  auto stmt = std::make_shared<Stmt>(
      raw->get(),
      "SELECT o.id AS id, o.order_no AS order_no, COALESCE(o.customer_id, 0) AS customer_id, "
      "COALESCE(pt.name, '') AS customer_name, COALESCE(o.warehouse_id, 0) AS warehouse_id, "
      "COALESCE(w.name, '') AS warehouse_name, o.order_date AS order_date, o.total_amount AS total_amount, "
      "o.total_qty AS total_qty, COALESCE(o.paid_amount, 0) AS paid_amount, "
      "COALESCE(o.payment_status, 0) AS payment_status, COALESCE(o.audit_status, 0) AS audit_status, "
      "o.status AS status, o.remark AS remark, COALESCE(o.operator_id, 0) AS operator_id, "
      "COALESCE(o.operator_name, '') AS operator_name, COALESCE(o.member_id, 0) AS vip_member_id, "
      "COALESCE(m.name, '') AS vip_member_name, o.created_at AS created_at "
      "FROM sales_order o LEFT JOIN partner pt ON pt.id = o.customer_id "
      "LEFT JOIN warehouse w ON w.id = o.warehouse_id LEFT JOIN vip_member m ON m.id = o.member_id "
      "WHERE o.id IN (SELECT rowid FROM side.order_search WHERE order_search MATCH ?1 ORDER BY rowid DESC "
      "LIMIT 200) ORDER BY o.id DESC LIMIT 200");
  // Quoting makes the keyword one FTS5 phrase, which the trigram tokenizer matches as a substring.
  const std::string match = "\"" + keyword + "\"";
  // The row count of the last search is stored, so the result is used rather than dropped.
  auto found = std::make_shared<std::size_t>(0);
  return {timed([&env, keyword] { env.call("PsiListSalesOrders", Json::array({keyword})); }),
          timed([raw, stmt, match, found] {
            stmt->bind(1, match);
            *found = rows_json(*stmt).size();
          }),
          [&env] { env.close(); }};
}

ORLU_BENCHMARK({.order = 130,
                .name = "`PsiListSalesOrders` with a customer name at 1M",
                .baseline = "index-backed search (trigram index)",
                .setup = [](Env& env) { return order_search(env, "客户01234"); }});

ORLU_BENCHMARK({.order = 131,
                .name = "`PsiListSalesOrders` with an order number at 1M",
                .baseline = "index-backed search (trigram index)",
                .setup = [](Env& env) {
                  RawDb raw(env.book(BookKind::kRows1M).file);
                  Stmt s(raw.get(), "SELECT order_no FROM sales_order WHERE id = 4321");
                  // Uses the number of order 4321, or the prefix "SO2026" if that order is absent.
                  return order_search(env, s.step() ? s.text_at(0) : std::string("SO2026"));
                }});

ORLU_BENCHMARK({.order = 140,
                .name = "`PsiListPartners`, 10,000 rows",
                .baseline = "one query with the types joined",
                .setup = [](Env& env) -> Sides {
                  env.open(BookKind::kRows1M);
                  auto raw = std::make_shared<RawDb>(env.book(BookKind::kRows1M).file);
                  // The two correlated subqueries give each partner its type ids and type names as
                  // comma-joined text.
                  auto stmt = std::make_shared<Stmt>(
                      raw->get(),
                      "SELECT p.id AS id, p.code AS code, p.name AS name, p.contact AS contact, p.phone AS phone, "
                      "p.address AS address, p.remark AS remark, p.status AS status, p.created_at AS created_at, "
                      "(SELECT group_concat(l.type_id) FROM partner_type_link l WHERE l.partner_id = p.id) "
                      "AS type_ids, (SELECT group_concat(t.name) FROM partner_type_link l JOIN partner_type t "
                      "ON t.id = l.type_id WHERE l.partner_id = p.id) AS type_names FROM partner p "
                      "ORDER BY p.id DESC");
                  return {timed([&env] {
                            env.call("PsiListPartners", Json::array({"", 0}));
                          }),
                          timed([raw, stmt] { (void)rows_json(*stmt); }), [&env] { env.close(); }};
                }});

ORLU_BENCHMARK({.order = 141,
                .name = "`PsiListProducts`, 10,000 rows",
                .baseline = "one query with the units joined",
                .setup = [](Env& env) -> Sides {
                  env.open(BookKind::kRows1M);
                  auto raw = std::make_shared<RawDb>(env.book(BookKind::kRows1M).file);
                  // Each product row carries its summed stock across warehouses and its unit
                  // conversions as a JSON array. Products with a non-empty `deleted_at` are left
                  // out.
                  auto stmt = std::make_shared<Stmt>(
                      raw->get(),
                      "SELECT p.id AS id, p.code AS code, p.name AS name, p.category_id AS category_id, "
                      "COALESCE(c.name, '') AS category_name, p.brand_id AS brand_id, COALESCE(b.name, '') AS "
                      "brand_name, p.spec AS spec, p.unit AS unit, p.barcode AS barcode, p.purchase_price AS "
                      "purchase_price, p.sale_price AS sale_price, p.min_stock AS min_stock, p.track_stock AS "
                      "track_stock, p.is_shared AS is_shared, p.remark AS remark, p.status AS status, "
                      "p.created_at AS created_at, p.updated_at AS updated_at, "
                      "(SELECT COALESCE(SUM(s.quantity), 0) FROM stock s WHERE s.product_id = p.id) AS stock_qty, "
                      "(SELECT json_group_array(json_object('unit', u.unit, 'factor', u.factor)) FROM "
                      "product_unit_conv u WHERE u.product_id = p.id) AS units "
                      "FROM product p LEFT JOIN product_category c ON c.id = p.category_id "
                      "LEFT JOIN product_brand b ON b.id = p.brand_id WHERE (p.deleted_at = '' OR p.deleted_at IS "
                      "NULL) ORDER BY p.id DESC");
                  return {timed([&env] { env.call("PsiListProducts", Json::array({""})); }),
                          timed([raw, stmt] { (void)rows_json(*stmt); }), [&env] { env.close(); }};
                }});

// ---------------------------------------------------------------- SDK endpoint under load

struct SdkRound {
  // Latencies are milliseconds from writing a request to reading its full answer line, kept for
  // answers that arrived, including failed ones.
  std::vector<double> latencies;
  // `busy` counts the failures whose text matches `is_busy_text`, so it is a subset of `failures`.
  int busy = 0;
  int failures = 0;
  int approvals = 0;
  std::string first_failure;
};

// Matches the English "busy" or "locked", or the Chinese busy text, anywhere in the message.
bool is_busy_text(const std::string& text) {
  return text.find("busy") != std::string::npos || text.find("locked") != std::string::npos ||
         text.find("繁忙") != std::string::npos;
}

// `clients` SDK clients each create `per_client` drafts of 10 lines while,
// when `approve`, another thread approves them as they come.
SdkRound sdk_round(Env& env, const Master& m, int clients, int per_client, bool approve) {
  SdkRound round;
  std::mutex mu;
  std::condition_variable cv;
  std::deque<std::int64_t> pending;
  // Counts clients still sending. The approver stops only when this is zero and the queue is
  // empty.
  std::atomic<int> running{clients};
  const fs::path socket = env.app().sdkServer()->socket_path();
  Json items = Json::array();
  for (std::size_t k = 0; k < m.products.size(); ++k) {
    items.push_back({{"product_id", m.products[k]}, {"quantity", 1 + k % 3}, {"price", 9.5 + static_cast<double>(k)}});
  }
  // Every call sends this same request as one line of JSON.
  const std::string request = to_text({{"id", "b"},
                                       {"action", "psi.sales.draft.create"},
                                       {"payload", {{"customer_id", m.customer}, {"items", items}}}});
  // Failures come from several threads, so the counters and the first message are updated under
  // the mutex.
  auto note = [&](const std::string& error) {
    std::lock_guard lock(mu);
    if (is_busy_text(error)) ++round.busy;
    ++round.failures;
    if (round.first_failure.empty()) round.first_failure = error;
  };
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&] {
      // Each client thread opens its own socket connection.
      auto conn = platform::connect_local(socket);
      // A client that cannot connect must still decrement `running` and notify, or the approver
      // would wait forever.
      if (!conn) {
        note(conn.error().message);
        --running;
        cv.notify_all();
        return;
      }
      std::string buf;
      std::vector<double> mine;
      for (int i = 0; i < per_client; ++i) {
        const auto start = Clock::now();
        if (!conn->write_all(request + "\n")) {
          note("write failed");
          break;
        }
        std::size_t nl;
        // Reads until a newline is buffered. Bytes after it stay in `buf` for the next answer.
        while ((nl = buf.find('\n')) == std::string::npos) {
          char chunk[4096];
          auto n = conn->read_some(chunk, sizeof chunk);
          // A read error or end of stream stops reading, and the check below then reports a closed
          // connection.
          if (!n || *n == 0) break;
          buf.append(chunk, *n);
        }
        if (nl == std::string::npos) {
          note("connection closed");
          break;
        }
        mine.push_back(ms_since(start));
        // Parsing is done without exceptions. The line and its newline are then dropped from the
        // buffer.
        Json answer = Json::parse(buf.substr(0, nl), nullptr, false);
        buf.erase(0, nl + 1);
        // A failed answer is counted, and the client goes on to its next draft.
        if (answer.value("success", false) != true) {
          note(answer.value("error", std::string("?")));
          continue;
        }
        std::lock_guard lock(mu);
        // The new order id is queued for the approver, which the notify wakes.
        pending.push_back(answer["data"]["order_id"].get<std::int64_t>());
        cv.notify_all();
      }
      std::lock_guard lock(mu);
      // Each thread merges its latencies once at the end, so timing does not wait on the lock.
      round.latencies.insert(round.latencies.end(), mine.begin(), mine.end());
      --running;
      cv.notify_all();
    });
  }
  if (approve) {
    threads.emplace_back([&] {
      for (;;) {
        std::int64_t id = 0;
        {
          std::unique_lock lock(mu);
          // Wakes when an id is queued or every client is done. Queued ids are still drained after
          // the clients finish.
          cv.wait(lock, [&] { return !pending.empty() || running.load() == 0; });
          if (pending.empty()) return;
          id = pending.front();
          pending.pop_front();
        }
        // The approval goes through the environment's call table from this thread, in parallel
        // with the clients' socket calls.
        CallOutcome out = env.table().call("PsiApproveSalesOrder", Json::array({id}));
        const bool ok = out.ok && out.value.value("success", false);
        std::lock_guard lock(mu);
        if (ok) {
          ++round.approvals;
        } else {
          // If the call itself failed, its error is used. Otherwise the answer's message is used.
          const std::string error = out.ok ? out.value.value("message", std::string()) : out.error;
          if (is_busy_text(error)) ++round.busy;
          ++round.failures;
          if (round.first_failure.empty()) round.first_failure = error;
        }
      }
    });
  }
  // Joins the clients and, when present, the approver, so every queued approval finishes before
  // the round returns.
  for (auto& t : threads) t.join();
  return round;
}

// Sorts a copy and takes index floor(n × 0.99), clamped to n − 1. For example, 200 latencies give
// index 198, and 50 give index 49, the largest. An empty set gives 0.
double p99(std::vector<double> v) {
  if (v.empty()) return 0;
  std::ranges::sort(v);
  return v[std::min(v.size() - 1, static_cast<std::size_t>(static_cast<double>(v.size()) * 0.99))];
}

ORLU_BENCHMARK({.order = 200,
                .name = "4 SDK clients creating drafts while another thread approves, 100k, p99 per call",
                .baseline = "one SDK client alone, p99 per call",
                .runs = 5,
                .warmup = 1,
                .setup = [](Env& env) -> Sides {
                  // The master ids are read once and shared by every round of both sides.
                  env.open(BookKind::kRows100k);
                  RawDb probe(env.book(BookKind::kRows100k).file);
                  auto m = std::make_shared<Master>(master_of(probe));
                  auto totals = std::make_shared<SdkRound>();
                  // Each side returns a p99 in milliseconds instead of being timed from outside.
                  // The counters are summed across rounds into `totals` for the summary.
                  return Sides{[&env, m, totals] {
                                 SdkRound r = sdk_round(env, *m, 4, 50, true);
                                 totals->busy += r.busy;
                                 totals->failures += r.failures;
                                 totals->approvals += r.approvals;
                                 if (totals->first_failure.empty()) totals->first_failure = r.first_failure;
                                 return p99(r.latencies);
                               },
                               [&env, m, totals] {
                                 // The baseline is one client with no approver, so it adds no
                                 // approvals.
                                 SdkRound r = sdk_round(env, *m, 1, 50, false);
                                 totals->busy += r.busy;
                                 totals->failures += r.failures;
                                 if (totals->first_failure.empty()) totals->first_failure = r.first_failure;
                                 return p99(r.latencies);
                               },
                               [&env] { env.close(); },
                               [totals] {
                                 // Other failures are `failures` minus `busy`, because busy errors
                                 // are counted inside `failures`.
                                 return fmt::format(
                                     "busy errors reaching a caller: {}; other failures: {}; approvals: {}{}",
                                     totals->busy, totals->failures - totals->busy, totals->approvals,
                                     totals->first_failure.empty() ? "" : " (" + totals->first_failure + ")");
                               }};
                }});

// ---------------------------------------------------------------- membership and shifts

ORLU_BENCHMARK({.order = 500,
                .name = "`PsiVipMemberList`, 10,000 members (1M book)",
                .baseline = "one query, newest 1000",
                .setup = [](Env& env) -> Sides {
                  env.open(BookKind::kRows1M);
                  auto raw = std::make_shared<RawDb>(env.book(BookKind::kRows1M).file);
                  // The bare side returns only the newest 1000 members, each with its level name.
                  // A member without a level gets discount 100.
                  auto stmt = std::make_shared<Stmt>(
                      raw->get(),
                      "SELECT m.*, COALESCE(l.name, '') AS level_name, COALESCE(l.discount, 100) AS discount FROM "
                      "vip_member m LEFT JOIN vip_level l ON l.id = m.level_id ORDER BY m.id DESC LIMIT 1000");
                  return {timed([&env] {
                            env.call("PsiVipMemberList", Json::array({"", -1, -1, ""}));
                          }),
                          timed([raw, stmt] { (void)rows_json(*stmt); }), [&env] { env.close(); }};
                }});

ORLU_BENCHMARK({.order = 501,
                .name = "`PsiVipFind` by phone, 10,000 members (1M book)",
                .baseline = "lookup on the phone index and the partial search over the four texts, bare",
                .setup = [](Env& env) -> Sides {
                  env.open(BookKind::kRows1M);
                  auto raw = std::make_shared<RawDb>(env.book(BookKind::kRows1M).file);
                  // The empty-phone and empty-card guards keep a blank stored value from matching.
                  // `member_no` has no such guard.
                  auto exact = std::make_shared<Stmt>(
                      raw->get(),
                      "SELECT m.*, IFNULL(l.name, '') AS level_name FROM vip_member m LEFT JOIN vip_level l "
                      "ON l.id = m.level_id WHERE m.status = 1 AND ((m.phone = ?1 AND m.phone <> '') OR "
                      "m.member_no = ?1 OR (m.card_no = ?1 AND m.card_no <> ''))");
                  auto partial = std::make_shared<Stmt>(
                      raw->get(),
                      "SELECT m.*, IFNULL(l.name, '') AS level_name FROM vip_member m LEFT JOIN vip_level l "
                      "ON l.id = m.level_id WHERE m.status = 1 AND (m.name LIKE ?1 OR m.phone LIKE ?1 OR "
                      "m.member_no LIKE ?1 OR m.card_no LIKE ?1) LIMIT 20");
                  return {timed([&env] { env.call("PsiVipFind", Json::array({"13800004321"})); }),
                          timed([raw, exact, partial] {
                            // The bare side runs the exact lookup and then the partial search on
                            // every run.
                            exact->bind(1, std::string_view("13800004321"));
                            (void)rows_json(*exact);
                            partial->bind(1, std::string_view("%13800004321%"));
                            (void)rows_json(*partial);
                          }),
                          [&env] { env.close(); }};
                }});

ORLU_BENCHMARK({.order = 510,
                .name = "`psiPosComputeShiftTotals`, open shift of 100 of 100,000 log rows (1M book)",
                .baseline = "one aggregate on the shift index",
                .runs = 41,
                .setup = [](Env& env) -> Sides {
                  env.open(BookKind::kRows1M);
                  auto db = current_db();
                  auto raw = std::make_shared<RawDb>(env.book(BookKind::kRows1M).file);
                  // The newest shift is the one whose totals are computed.
                  const std::int64_t shift_id = raw->scalar("SELECT MAX(id) FROM pos_shift");
                  // One pass over the shift's cash log sums the amounts of types 2, 3, 7 and 8,
                  // sums the absolute amounts of type 4, and counts type 2 rows.
                  auto stmt = std::make_shared<Stmt>(
                      raw->get(),
                      "SELECT COALESCE(SUM(CASE WHEN type = 2 THEN amount END), 0), "
                      "COALESCE(SUM(CASE WHEN type = 3 THEN amount END), 0), "
                      "COALESCE(SUM(CASE WHEN type = 4 THEN ABS(amount) END), 0), COUNT(CASE WHEN type = 2 THEN 1 "
                      "END), COALESCE(SUM(CASE WHEN type = 7 THEN amount END), 0), "
                      "COALESCE(SUM(CASE WHEN type = 8 THEN amount END), 0) FROM pos_cash_log WHERE shift_id = ?1");
                  // The row times the totals alone: the shift is loaded once,
                  // as the baseline has its id.
                  auto loaded = pos::psiPosLoadShiftByID(*db, shift_id);
                  // Stops if the load fails or finds no shift with that id.
                  if (!loaded || !*loaded) fail_workload("no shift");
                  // The loaded shift is copied into shared ownership so the timed lambda can keep
                  // it.
                  auto shift = std::make_shared<pos::PsiPosShift>(**loaded);
                  return {timed([db, shift] {
                            if (!pos::psiPosComputeShiftTotals(*db, *shift)) fail_workload("totals failed");
                          }),
                          timed([raw, stmt, shift_id] {
                            stmt->bind(1, shift_id);
                            (void)stmt->step();
                            stmt->reset();
                          }),
                          [&env] { env.close(); }};
                }});

}  // namespace

}  // namespace orlu::bench
