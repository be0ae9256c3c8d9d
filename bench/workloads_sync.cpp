// Master-data synchronisation with the cloud service, against the local fake
// of the service that the tests use.
#include <fmt/format.h>
#include <httplib.h>
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench.h"
#include "books/current_book.h"
#include "cloud/auth.h"
#include "cloud/session.h"
#include "env.h"
#include "support/fake_cloud.h"
#include "sync/doc_upload.h"

namespace orlu::bench {

namespace {

// The requests of one synchronisation, replayed by a bare client.
struct Replay {
  // A bare client aimed at the fake service's base URL, reused for every replayed request.
  std::unique_ptr<httplib::Client> client;
  // The requests the fake recorded during one synchronisation with nothing new, in the order they
  // arrived.
  std::vector<testing::FakeRequest> requests;

  // Sends each recorded request in order, with its own method, target and body. Any failed
  // exchange or unreadable answer stops the workload.
  void run() {
    for (const auto& r : requests) {
      httplib::Headers headers;
      // Only the Authorization header is carried over, in either of the two spellings; every other
      // recorded header is dropped.
      for (const auto& [name, value] : r.headers) {
        if (name == "Authorization" || name == "authorization") headers.emplace(name, value);
      }
      // Any method other than GET is sent as a POST with a JSON content type.
      auto res = r.method == "GET" ? client->Get(r.target, headers)
                                   : client->Post(r.target, headers, r.body, "application/json");
      // A missing response or any status other than 200 fails the run, so the baseline never times
      // a broken exchange.
      if (!res || res->status != 200) fail_workload("replay " + r.target);
      // With exceptions off, parse returns a discarded value on malformed JSON rather than
      // throwing, and that value is tested here.
      if (Json::parse(res->body, nullptr, false).is_discarded()) fail_workload("replay answer " + r.target);
    }
  }
};

// Nine timed runs after one warm-up compare a full synchronisation with nothing new against a
// replay of the same requests.
ORLU_BENCHMARK({.order = 520,
                .name = "`PsiSyncMasterData` with nothing new (push and pull), 10,000 products and members (1M book)",
                .baseline = "the same requests to the fake service by a bare client",
                .runs = 9,
                .warmup = 1,
                .setup = [](Env& env) -> Sides {
                  // The fake and its scoped address are shared pointers captured by the teardown,
                  // so both last until the book is closed.
                  auto cloud = std::make_shared<testing::FakeCloud>();
                  auto address = std::make_shared<testing::ScopedCloudAddress>(cloud->base_url());
                  cloud->add_account("13800000000", "bench@example.com", "secret1", "小店");
                  // The owner account is added to the fake and signed in before the book opens; a
                  // failed sign-in stops the workload.
                  if (!cloud::owner_login("13800000000", "secret1")) fail_workload("sign-in at the fake");
                  env.open(BookKind::kRows1M);
                  // The first synchronisation pushes the book's master data; later ones find nothing new.
                  env.call("PsiSyncMasterData");
                  // Clearing between the two calls leaves only the second, nothing-new
                  // synchronisation's requests recorded, and those are what the baseline replays.
                  cloud->clear_received();
                  env.call("PsiSyncMasterData");
                  auto replay = std::make_shared<Replay>();
                  replay->requests = cloud->received();
                  replay->client = std::make_unique<httplib::Client>(cloud->base_url());
                  // Keep-alive reuses one connection, and nodelay sends small requests at once, so
                  // connection setup is not repeated on every request.
                  replay->client->set_keep_alive(true);
                  replay->client->set_tcp_nodelay(true);
                  // The request count is captured for the report's note line.
                  const std::size_t requests = replay->requests.size();
                  return {timed([&env] { env.call("PsiSyncMasterData"); }), timed([replay] { replay->run(); }),
                          [&env, cloud, address] {
                            // The teardown clears the local session before closing the book. The
                            // fake and its address are released with the lambda.
                            cloud::clearSessionLocal();
                            env.close();
                          },
                          [requests] { return std::to_string(requests) + " requests per synchronisation"; }};
                }});

// The first batch of every uploaded table read by bare statements: the
// headers with their names joined, then the lines of each document with one
// statement per document, as the program reads them.
struct UploadBaseline {
  // The baseline's own connection to the book file, which every batch and line statement uses.
  std::unique_ptr<RawDb> raw;
  std::vector<std::unique_ptr<Stmt>> batches;  // one per table, in payload order
  std::vector<std::unique_ptr<Stmt>> lines;    // per table; null where a table has none
  std::string time;                            // the cursor time the documents are compared with

  // Builds the request body from the batches. The keys and limits arrays are index-matched with
  // batches, so batches must be pushed in the order: sales, purchase, stock log, payment, adjust,
  // transfer.
  Json run() {
    Json body = {{"device_id", "bench"}, {"tenant_local_id", "1"}};
    const char* keys[] = {"sales_orders", "purchase_orders", "stock_logs",
                          "payments",     "stock_adjusts",   "stock_transfers"};
    const int limits[] = {200, 200, 500, 500, 100, 100};
    for (std::size_t i = 0; i < batches.size(); ++i) {
      Stmt& b = *batches[i];
      // A table with a line statement is a document table, whose batch takes four parameters; the
      // others take two.
      const bool documents = lines[i] != nullptr;
      if (documents) {
        // Zero for ?1 and ?2 selects documents from the start, ?3 is the cursor time, and ?4 is
        // the table's limit, for example 200 for sales orders.
        b.bind(1, std::int64_t{0})
            .bind(2, std::int64_t{0})
            .bind(3, std::string_view(time))
            .bind(4, std::int64_t{limits[i]});
      } else {
        b.bind(1, std::int64_t{0}).bind(2, std::int64_t{limits[i]});
      }
      Json rows = rows_json(b);
      if (documents) {
        for (auto& row : rows) {
          // One line query per document, keyed by its id, so a sales order with 10 lines gets a
          // 10-element items array.
          lines[i]->bind(1, row["id"].get<std::int64_t>());
          Json items = rows_json(*lines[i]);
          // A document with no lines gets a null items value rather than an empty array.
          row["items"] = items.empty() ? Json() : std::move(items);
        }
      }
      // A table with no rows waiting is left out of the body altogether.
      if (!rows.empty()) body[keys[i]] = std::move(rows);
    }
    return body;
  }
};

// Opens the 1M book (100,000 sales orders of 10 lines, 1M ledger rows) with
// its upload cursors at 0.
void open_for_upload(Env& env) {
  // Opens the generated 1M book through env before fetching the program's handle to it.
  env.open(BookKind::kRows1M);
  auto db = books::psiGetDB();
  if (!db) fail_workload("no open book");
  // The cursor table is ensured before it is emptied. A failed DELETE stops the workload, so every
  // run starts with no stored cursors.
  sync::ensure_sync_cursor(**db);
  if (!(*db)->Exec("DELETE FROM sync_cursor")) fail_workload("cursor reset");
}

ORLU_BENCHMARK(
    {.order = 521,
     .name = "`buildSyncPayload`, first batch of the 1M book (200 sales orders of 10 lines, 500 ledger rows)",
     .baseline = "the batch statements and one line statement per order, bare, rows as JSON",
     .setup = [](Env& env) -> Sides {
       // Opens the book with its cursors cleared, so both sides read the first batch from id 0.
       open_for_upload(env);
       auto base = std::make_shared<UploadBaseline>();
       base->raw = std::make_unique<RawDb>(env.book(BookKind::kRows1M).file);
       // One raw handle is shared by all ten prepared statements: six batches and four line
       // statements.
       sqlite3* raw = base->raw->get();
       // Shared tail of the document batches. A row passes when its id is past ?1, and either its
       // id is past ?2 or its updated_at is at or after ?3. Replacing T with a space lets ISO
       // times compare as text with 'YYYY-MM-DD HH:MM:SS'. With ?1 and ?2 at 0, every row passes.
       constexpr const char* kWaiting =
           " WHERE d.id > ?1 AND (d.id > ?2 OR replace(COALESCE(d.updated_at, ''), 'T', ' ') >= ?3) "
           "ORDER BY d.id LIMIT ?4";
       // The six batch statements, in the same order as the keys and limits in run.
       const std::string docs[] = {
           std::string("SELECT d.id, d.order_no, d.customer_id, p.name AS customer_name, d.warehouse_id, "
                       "w.name AS warehouse_name, d.total_amount, d.paid_amount, d.payment_status, "
                       "d.status, d.remark, d.order_date, d.created_at FROM sales_order d LEFT JOIN partner "
                       "p ON p.id = d.customer_id LEFT JOIN warehouse w ON w.id = d.warehouse_id") +
               kWaiting,
           std::string("SELECT d.id, d.order_no, d.supplier_id, p.name AS supplier_name, d.warehouse_id, "
                       "w.name AS warehouse_name, d.total_amount, d.paid_amount, d.payment_status, "
                       "d.status, d.remark, d.order_date, d.created_at FROM purchase_order d LEFT JOIN "
                       "partner p ON p.id = d.supplier_id LEFT JOIN warehouse w ON w.id = d.warehouse_id") +
               kWaiting,
           "SELECT l.id, l.biz_type, l.biz_id, l.product_id, p.name AS product_name, l.warehouse_id, "
           "w.name AS warehouse_name, l.quantity, l.direction, l.price, l.created_at FROM stock_log l "
           "LEFT JOIN product p ON p.id = l.product_id LEFT JOIN warehouse w ON w.id = l.warehouse_id "
           "WHERE l.id > ?1 ORDER BY l.id LIMIT ?2",
           "SELECT id, biz_type, order_id, amount, pay_method, remark, pay_date, created_at FROM "
           "payment_record WHERE id > ?1 ORDER BY id LIMIT ?2",
           std::string("SELECT d.id, d.order_no, d.warehouse_id, w.name AS warehouse_name, d.remark, "
                       "d.status, d.created_at FROM stock_adjust d LEFT JOIN warehouse w ON w.id = "
                       "d.warehouse_id") +
               kWaiting,
           std::string("SELECT d.id, d.order_no, d.from_warehouse_id, f.name AS from_name, "
                       "d.to_warehouse_id, t.name AS to_name, d.remark, d.status, d.created_at FROM "
                       "stock_transfer d LEFT JOIN warehouse f ON f.id = d.from_warehouse_id LEFT JOIN "
                       "warehouse t ON t.id = d.to_warehouse_id") +
               kWaiting,
       };
       // Index-matched with docs: the stock log and payment slots are nullptr because those tables
       // have no lines.
       const char* line_sql[] = {
           "SELECT i.id, i.product_id, p.name, p.code, i.quantity, i.price, i.amount FROM "
           "sales_order_item i LEFT JOIN product p ON p.id = i.product_id WHERE i.order_id = ?1",
           "SELECT i.id, i.product_id, p.name, p.code, i.quantity, i.price, i.amount FROM "
           "purchase_order_item i LEFT JOIN product p ON p.id = i.product_id WHERE i.order_id = ?1",
           nullptr,
           nullptr,
           "SELECT i.product_id, p.name, i.system_qty, i.actual_qty, i.diff_qty, i.cost_price, i.remark "
           "FROM stock_adjust_item i LEFT JOIN product p ON p.id = i.product_id WHERE i.adjust_id = ?1",
           "SELECT i.product_id, p.name, i.quantity, i.cost_price FROM stock_transfer_item i LEFT JOIN "
           "product p ON p.id = i.product_id WHERE i.transfer_id = ?1",
       };
       // Pushes one batch and one line slot per table, keeping both vectors the same length.
       for (std::size_t i = 0; i < std::size(docs); ++i) {
         base->batches.push_back(std::make_unique<Stmt>(raw, docs[i]));
         base->lines.push_back(line_sql[i] ? std::make_unique<Stmt>(raw, line_sql[i]) : nullptr);
       }
       // open_for_upload has already stopped the workload if no book was open, so the handle is
       // taken directly.
       auto db = *books::psiGetDB();
       return {timed([db] {
                 auto payload = sync::buildSyncPayload(*db, "bench", "1");
                 // Exactly 200 sales orders confirms each side produced a full first batch.
                 if (!payload || payload->body["sales_orders"].size() != 200) fail_workload("first batch");
               }),
               timed([base] {
                 Json body = base->run();
                 if (body["sales_orders"].size() != 200) fail_workload("baseline batch");
               }),
               [&env] { env.close(); }};
     }});

// Measures a routine upload tick where every cursor is at its table's end, against six bare counts
// that should all be zero.
ORLU_BENCHMARK({.order = 522,
                .name = "`PsiSyncUpload` with nothing new at 1M (the automatic task's usual tick)",
                .baseline = "the six batch statements with the cursors at the end, bare",
                .setup = [](Env& env) -> Sides {
                  auto cloud = std::make_shared<testing::FakeCloud>();
                  auto address = std::make_shared<testing::ScopedCloudAddress>(cloud->base_url());
                  cloud->add_account("13800000000", "bench@example.com", "secret1", "小店");
                  if (!cloud::owner_login("13800000000", "secret1")) fail_workload("sign-in at the fake");
                  open_for_upload(env);
                  // Everything sent long ago: the cursors stand at each table's end.
                  auto db = *books::psiGetDB();
                  // Every synced table gets its cursor set to its highest id and to a time far
                  // ahead, so no row counts as waiting.
                  for (std::string_view table : sync::kSyncTables) {
                    auto last = db->QueryRow(fmt::format("SELECT COALESCE(MAX(id), 0) FROM {}", table));
                    // COALESCE turns an empty table's NULL maximum into 0, so a row is always
                    // expected here; the workload fails only when no row comes back.
                    if (!last || !*last) fail_workload("highest id");
                    sync::setCursor(*db, table, {(*last)->get_int(0), "2999-01-01 00:00:00", 0, ""});
                  }
                  auto raw = std::make_shared<RawDb>(env.book(BookKind::kRows1M).file);
                  auto stmts = std::make_shared<std::vector<std::unique_ptr<Stmt>>>();
                  // The six counts are index-matched with ends, which is read in kSyncTables
                  // order. The two lists must therefore name the tables in the same order.
                  for (const char* sql :
                       {"SELECT COUNT(*) FROM sales_order WHERE id > 0 AND (id > ?1 OR replace(COALESCE(updated_at, "
                        "''), 'T', ' ') >= ?2)",
                        "SELECT COUNT(*) FROM purchase_order WHERE id > 0 AND (id > ?1 OR replace(COALESCE("
                        "updated_at, ''), 'T', ' ') >= ?2)",
                        "SELECT COUNT(*) FROM stock_log WHERE id > ?1",
                        "SELECT COUNT(*) FROM payment_record WHERE id > ?1",
                        "SELECT COUNT(*) FROM stock_adjust WHERE id > 0 AND (id > ?1 OR replace(COALESCE("
                        "updated_at, ''), 'T', ' ') >= ?2)",
                        "SELECT COUNT(*) FROM stock_transfer WHERE id > 0 AND (id > ?1 OR replace(COALESCE("
                        "updated_at, ''), 'T', ' ') >= ?2)"}) {
                    stmts->push_back(std::make_unique<Stmt>(raw->get(), sql));
                  }
                  std::vector<std::int64_t> ends;
                  // Reads back each table's cursor id after setCursor, for binding as ?1 in the
                  // counts.
                  for (std::string_view table : sync::kSyncTables) ends.push_back(sync::getCursor(*db, table).last_id);
                  return {timed([&env] {
                            Json r = env.call("PsiSyncUpload");
                            // The program must report nothing to send; any other message means
                            // setup left rows waiting.
                            if (r.value("message", "") != "没有新数据需要同步") fail_workload("something to send");
                          }),
                          timed([raw, stmts, ends] {
                            std::int64_t waiting = 0;
                            for (std::size_t i = 0; i < stmts->size(); ++i) {
                              Stmt& s = *(*stmts)[i];
                              s.bind(1, ends[i]);
                              // Only statements with a second placeholder get the far time; the
                              // stock log and payment counts have one placeholder.
                              if (sqlite3_bind_parameter_count(s.get()) > 1)
                                s.bind(2, std::string_view("2999-01-01 00:00:00"));
                              // Adds each table's count of rows past its cursor; a nonzero total
                              // fails the baseline.
                              if (s.step()) waiting += s.int_at(0);
                              s.reset();
                            }
                            if (waiting != 0) fail_workload("baseline found rows");
                          }),
                          [&env, cloud, address, db] {
                            (void)db->Exec("DELETE FROM sync_cursor");
                            // Runs after the teardown empties the cursor table, and clears the
                            // session before the book closes.
                            cloud::clearSessionLocal();
                            env.close();
                          }};
                }});

}  // namespace

}  // namespace orlu::bench
