// Document upload against the local fake of the cloud service, on one
// generated book whose tables hold more rows than a batch takes: what one
// batch holds, how the cursors move, what goes out again after a change, the
// status, the full re-upload and the failures.
#include "sync/doc_upload.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/config_dir.h"
#include "base/device_id.h"
#include "books/current_book.h"
#include "cloud/http_client.h"
#include "support/binding_fixture.h"
#include "support/book_cloud_fixture.h"
#include "support/stalled_service.h"

namespace orlu::sync {
namespace {

using testing::FakeReply;
using testing::FakeRequest;

// Documents of the generated book were last changed long before any upload.
constexpr const char* kOldTime = "2026-01-01 08:00:00";

// Row counts per table. Each default is larger than the batch size the first test expects for that
// table (200, 200, 500, 500, 100, 100), so every table needs two uploads before it runs dry.
struct BookSize {
  int sales = 250;
  int purchases = 250;
  int logs = 600;
  int payments = 600;
  int adjusts = 120;
  int transfers = 120;
};

// The list keys of a payload with their tables' id keys.
struct ListKey {
  const char* list;
  const char* id;
  // The local table whose sync cursor this list moves; it is the name passed to cursor() and shown
  // in the status answer.
  const char* table;
};
// The order is the order of the payload's lists and of the status rows, and the tests index it by
// position: 0 is sales orders, 2 stock logs, 4 adjusts and 5 transfers.
constexpr ListKey kLists[] = {
    {"sales_orders", "source_order_id", "sales_order"},    {"purchase_orders", "source_order_id", "purchase_order"},
    {"stock_logs", "source_log_id", "stock_log"},          {"payments", "source_payment_id", "payment_record"},
    {"stock_adjusts", "source_adjust_id", "stock_adjust"}, {"stock_transfers", "source_transfer_id", "stock_transfer"},
};

// Opens a book against the cloud fake with the sync bindings registered, so call() can reach the
// upload, full re-upload and status operations by name.
class DocUpload : public testing::WithBindings<testing::OpenBookCloudTest, register_sync_bindings> {
 protected:
  // Reads the first column of a one-row query as an integer; it serves both for COUNT(*) and for
  // looking up a single id.
  std::int64_t count(const std::string& sql, const db::Params& params = {}) { return scalar(sql, params).as_int(); }

  // Fills the book in one transaction. Document ids run from 1; every tenth
  // sales order (3, 13, ...) has no lines and every tenth (4, 14, ...) a
  // customer that no longer exists. Lines go in before their header, so the
  // touch triggers leave the headers' old times alone.
  void generate(const BookSize& n = {}) {
    // The lowest warehouse id the book already has, read before warehouse 50 is added. Sales
    // orders use it, and so does the "from" side of transfers.
    warehouse_ = count("SELECT id FROM warehouse ORDER BY id LIMIT 1");
    auto tx = db().begin();
    // An ASSERT in a void method only returns from generate(); the test itself goes on and reports
    // the failure.
    ASSERT_TRUE(tx) << tx.error().message;
    // ASSERT_TRUE inside this lambda returns only from the lambda. A failed insert is reported,
    // but the remaining inserts still run.
    auto run = [&tx](std::string_view sql, const db::Params& params) {
      auto done = tx->Exec(sql, params);
      ASSERT_TRUE(done) << sql << ": " << done.error().message;
    };
    // Fixed master rows: warehouse 50, customer 70, supplier 71 and products 80 and 81. Product 99
    // and customer 9999 are never created, so the names joined from them come out empty.
    run("INSERT INTO warehouse (id, name) VALUES (50, '北仓')", {});
    run("INSERT INTO partner (id, code, name) VALUES (70, 'C1', '客户甲')", {});
    run("INSERT INTO partner (id, code, name) VALUES (71, 'S1', '供应商乙')", {});
    run("INSERT INTO product (id, code, name) VALUES (80, 'A001', '商品A')", {});
    run("INSERT INTO product (id, code, name) VALUES (81, 'B001', '商品B')", {});
    for (int i = 1; i <= n.sales; ++i) {
      // Orders 3, 13, 23, ... get no lines, so their "items" comes out null rather than an empty
      // array.
      if (i % 10 != 3) {
        run("INSERT INTO sales_order_item (order_id, product_id, quantity, price, amount) VALUES (?, 80, 2, 5, 10)",
            {i});
        // The second line points at the missing product 99, which is why the payload's second item
        // carries empty product name and code.
        run("INSERT INTO sales_order_item (order_id, product_id, quantity, price, amount) VALUES (?, 99, 1, 3, 3)",
            {i});
      }
      // The header goes in after its lines. For i = 4, 14, ... the customer is 9999, and
      // updated_at is set explicitly to kOldTime.
      run("INSERT INTO sales_order (id, order_no, customer_id, warehouse_id, order_date, total_amount, paid_amount, "
          "payment_status, status, remark, created_at, updated_at) VALUES (?, ?, ?, ?, '2026-01-01', 13, 5, 1, 1, "
          "'备注', '2026-01-01 08:00:00', ?)",
          {i, "SO" + std::to_string(i), i % 10 == 4 ? 9999 : 70, warehouse_, kOldTime});
    }
    // Purchase orders use warehouse 50, which is why their warehouse_name is expected to be the
    // one inserted above.
    for (int i = 1; i <= n.purchases; ++i) {
      run("INSERT INTO purchase_order_item (order_id, product_id, quantity, price, amount) VALUES (?, 81, 3, 4, 12)",
          {i});
      run("INSERT INTO purchase_order (id, order_no, supplier_id, warehouse_id, order_date, total_amount, status, "
          "created_at, updated_at) VALUES (?, ?, 71, 50, '2026-01-01', 12, 2, '2026-01-01 08:00:00', ?)",
          {i, "PO" + std::to_string(i), kOldTime});
    }
    // biz_id follows the log id, and every log points at product 80 and warehouse 50.
    for (int i = 1; i <= n.logs; ++i) {
      run("INSERT INTO stock_log (id, biz_type, biz_id, product_id, warehouse_id, direction, quantity, price, "
          "created_at) VALUES (?, 'sales', ?, 80, 50, -1, 2, 4.5, '2026-01-01 08:00:00')",
          {i, i});
    }
    for (int i = 1; i <= n.payments; ++i) {
      run("INSERT INTO payment_record (id, biz_type, order_id, amount, pay_method, pay_date, remark, created_at) "
          "VALUES (?, 'sales', ?, 5, 'cash', '2026-01-01', '首付', '2026-01-01 08:00:00')",
          {i, i});
    }
    for (int i = 1; i <= n.adjusts; ++i) {
      run("INSERT INTO stock_adjust_item (adjust_id, product_id, system_qty, actual_qty, diff_qty, cost_price, remark) "
          "VALUES (?, 80, 10, 8, -2, 4.5, '破损')",
          {i});
      run("INSERT INTO stock_adjust (id, order_no, warehouse_id, adjust_date, remark, status, created_at, updated_at) "
          "VALUES (?, ?, 50, '2026-01-01', '', 1, '2026-01-01 08:00:00', ?)",
          {i, "PD" + std::to_string(i), kOldTime});
    }
    for (int i = 1; i <= n.transfers; ++i) {
      run("INSERT INTO stock_transfer_item (transfer_id, product_id, quantity, cost_price) VALUES (?, 81, 1, 4)", {i});
      run("INSERT INTO stock_transfer (id, order_no, from_warehouse_id, to_warehouse_id, transfer_date, remark, "
          "status, created_at, updated_at) VALUES (?, ?, ?, 50, '2026-01-01', '', 1, '2026-01-01 08:00:00', ?)",
          {i, "DB" + std::to_string(i), warehouse_, kOldTime});
    }
    ASSERT_TRUE(tx->commit());
    // Shows that no trigger fired by the line inserts moved a header's time after it was written.
    ASSERT_EQ(count("SELECT COUNT(*) FROM sales_order WHERE updated_at <> ?", {kOldTime}), 0);
  }

  // Every request the fake received at the upload path, oldest first; clear_received() empties
  // this.
  std::vector<FakeRequest> uploads() const { return cloud_.received("/api/sync/upload"); }
  // Returns a null Json when nothing was uploaded, so ids() on it gives empty lists.
  Json last_payload() const {
    auto last = cloud_.last("/api/sync/upload");
    return last ? last->json() : Json();
  }
  // The source ids of one list of a payload, in the order sent.
  static std::vector<std::int64_t> ids(const Json& payload, const ListKey& key) {
    std::vector<std::int64_t> out;
    // A list with nothing to send is absent from the payload, so it yields an empty vector here.
    if (!payload.contains(key.list)) return out;
    for (const auto& row : payload[key.list]) out.push_back(row[key.id].get<std::int64_t>());
    return out;
  }
  // Inclusive on both ends; a `from` greater than `to` gives an empty vector.
  static std::vector<std::int64_t> range(std::int64_t from, std::int64_t to) {
    std::vector<std::int64_t> out;
    for (std::int64_t i = from; i <= to; ++i) out.push_back(i);
    return out;
  }
  // Reads the stored sync cursor for one local table straight from the book.
  SyncCursor cursor(std::string_view table) { return getCursor(db(), table); }
  // The operations as the interface calls them: their answers.
  Json upload() { return call("PsiSyncUpload", Json::array()); }
  Json full_reupload() { return call("PsiSyncFullReupload", Json::array()); }
  Json status_answer() { return call("PsiSyncStatus", Json::array()); }
  // Uploads until nothing new is left (at most `limit` times); the number of
  // uploads that sent something.
  int upload_all(int limit = 5) {
    // With the default book, the first two uploads send rows and the third answers "nothing new",
    // so the function returns 2.
    for (int sent = 0; sent < limit; ++sent) {
      Json r = upload();
      EXPECT_EQ(r["success"], true) << r["message"];
      // A failed upload also ends the loop; the EXPECT above has already recorded it.
      if (r["message"] == "没有新数据需要同步" || r["success"] != true) return sent;
    }
    // Reached only if every one of the `limit` uploads still found something to send.
    ADD_FAILURE() << "uploads never ran dry";
    return limit;
  }
  // As if the last upload had been long ago.
  void age_cursors() {
    // Moves only times that are already set, to a fixed moment later than kOldTime. Generated rows
    // stay older than the last upload, while rows a test changes afterwards count as newer. Tables
    // that were never synced keep their empty times.
    exec("UPDATE sync_cursor SET synced_at = '2026-01-02 00:00:00' WHERE synced_at <> ''");
    // A scan that is still going on also looks as if it began at that same moment.
    exec("UPDATE sync_cursor SET scan_started_at = '2026-01-02 00:00:00' WHERE scan_started_at <> ''");
  }

  // The "[sync] " lines of the application log, without their time stamps.
  static std::vector<std::string> sync_lines() {
    std::vector<std::string> out;
    // Reads every file in the application's log directory.
    for (const auto& f : std::filesystem::directory_iterator(psiLogDir())) {
      std::ifstream in(f.path());
      for (std::string line; std::getline(in, line);) {
        auto at = line.find("[sync] ");
        // Keeps the line from the marker onward, dropping the time-stamp prefix so lines can be
        // compared exactly.
        if (at != std::string::npos) out.push_back(line.substr(at));
      }
    }
    return out;
  }

  // Filled by generate(); zero until it has run.
  std::int64_t warehouse_ = 0;
};

TEST_F(DocUpload, TheFirstUploadSendsTheFirstBatchOfEveryTableInIdOrder) {
  sign_in_owner();
  generate();
  Json r = upload();
  ASSERT_EQ(r["success"], true) << r["message"];
  EXPECT_EQ(r["message"], "上报成功");
  // 1600 is the sum of the first batches: 200 + 200 + 500 + 500 + 100 + 100.
  EXPECT_EQ(r["data"], (Json{{"received", 1600}}));
  ASSERT_EQ(uploads().size(), 1u);
  Json body = last_payload();
  std::vector<std::string> keys;
  // Collects the payload keys in the order they appear. The expected order is the two identity
  // keys, then the six lists in kLists order.
  for (const auto& [key, value] : body.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"device_id", "tenant_local_id", "sales_orders", "purchase_orders",
                                            "stock_logs", "payments", "stock_adjusts", "stock_transfers"}));
  EXPECT_EQ(body["device_id"], getDeviceID());
  // The tenant's local id is sent as the string "1", not as a number.
  EXPECT_EQ(body["tenant_local_id"], "1");
  // The batch size of each list in kLists order; the first upload sends ids 1 through that limit.
  const int limits[] = {200, 200, 500, 500, 100, 100};
  for (std::size_t i = 0; i < std::size(kLists); ++i) {
    SCOPED_TRACE(kLists[i].list);
    EXPECT_EQ(ids(body, kLists[i]), range(1, limits[i]));
  }

  // Records with their joined names; a line whose product is gone has empty names.
  EXPECT_EQ(body["sales_orders"][0],
            (Json{{"source_order_id", 1},
                  {"order_no", "SO1"},
                  {"customer_id", 70},
                  {"customer_name", "客户甲"},
                  {"warehouse_id", warehouse_},
                  {"warehouse_name", scalar("SELECT name FROM warehouse WHERE id = ?", {warehouse_}).as_text()},
                  {"total_amount", 13.0},
                  {"discount_amount", 0.0},
                  {"paid_amount", 5.0},
                  {"payment_status", 1},
                  {"status", 1},
                  {"remark", "备注"},
                  {"order_date", "2026-01-01"},
                  {"created_at", "2026-01-01 08:00:00"},
                  {"items",
                   {{{"source_item_id", 1},
                     {"product_id", 80},
                     {"product_name", "商品A"},
                     {"product_code", "A001"},
                     {"quantity", 2.0},
                     {"price", 5.0},
                     {"amount", 10.0}},
                    {{"source_item_id", 2},
                     {"product_id", 99},
                     {"product_name", ""},
                     {"product_code", ""},
                     {"quantity", 1.0},
                     {"price", 3.0},
                     {"amount", 3.0}}}}}));
  // Order 3 (index 2) has no lines, so its "items" is null.
  EXPECT_TRUE(body["sales_orders"][2]["items"].is_null());
  // Order 4 (index 3) names the missing customer 9999, so its joined name is empty.
  EXPECT_EQ(body["sales_orders"][3]["customer_name"], "");
  EXPECT_EQ(body["purchase_orders"][0]["supplier_name"], "供应商乙");
  EXPECT_EQ(body["purchase_orders"][0]["warehouse_name"], "北仓");
  // Purchase orders carry no discount_amount key, unlike sales orders.
  EXPECT_FALSE(body["purchase_orders"][0].contains("discount_amount"));
  EXPECT_EQ(body["stock_logs"][0], (Json{{"source_log_id", 1},
                                         {"biz_type", "sales"},
                                         {"biz_id", 1},
                                         {"biz_no", ""},
                                         {"product_id", 80},
                                         {"product_name", "商品A"},
                                         {"warehouse_id", 50},
                                         {"warehouse_name", "北仓"},
                                         {"quantity", 2.0},
                                         {"direction", -1},
                                         {"cost_price", 4.5},
                                         {"remark", ""},
                                         {"created_at", "2026-01-01 08:00:00"}}));
  EXPECT_EQ(body["payments"][0], (Json{{"source_payment_id", 1},
                                       {"biz_type", "sales"},
                                       {"order_id", 1},
                                       {"order_no", ""},
                                       {"amount", 5.0},
                                       {"method", "cash"},
                                       {"remark", "首付"},
                                       {"pay_date", "2026-01-01"},
                                       {"created_at", "2026-01-01 08:00:00"}}));
  EXPECT_EQ(body["stock_adjusts"][0]["warehouse_name"], "北仓");
  EXPECT_EQ(body["stock_adjusts"][0]["items"], (Json::array({{{"product_id", 80},
                                                              {"product_name", "商品A"},
                                                              {"system_qty", 10.0},
                                                              {"actual_qty", 8.0},
                                                              {"diff_qty", -2.0},
                                                              {"cost_price", 4.5},
                                                              {"remark", "破损"}}})));
  EXPECT_EQ(body["stock_transfers"][0]["to_warehouse_name"], "北仓");
  EXPECT_EQ(body["stock_transfers"][0]["items"],
            (Json::array({{{"product_id", 81}, {"product_name", "商品B"}, {"quantity", 1.0}, {"cost_price", 4.0}}})));

  // The ledger and payments stand at their last row; the documents' scan goes
  // on after its last id with the stored time unchanged.
  EXPECT_EQ(cursor("stock_log").last_id, 500);
  EXPECT_FALSE(cursor("stock_log").synced_at.empty());
  SyncCursor sales = cursor("sales_order");
  // Document cursors keep resume_id as the point the scan continues after. synced_at stays empty
  // until the scan ends, and scan_started_at records when it began.
  EXPECT_EQ(sales.last_id, 200);
  EXPECT_EQ(sales.resume_id, 200);
  EXPECT_EQ(sales.synced_at, "");
  EXPECT_FALSE(sales.scan_started_at.empty());
}

TEST_F(DocUpload, SuccessiveUploadsSendEveryRowOnceAndThenNothing) {
  sign_in_owner();
  generate();
  ASSERT_EQ(upload()["success"], true);
  // Kept so the finished cursor can be compared against it after the second upload.
  const std::string began = cursor("sales_order").scan_started_at;
  ASSERT_EQ(upload()["success"], true);
  ASSERT_EQ(uploads().size(), 2u);
  // Full row counts per table in kLists order; two uploads must cover exactly 1 to N between them.
  const std::int64_t totals[] = {250, 250, 600, 600, 120, 120};
  for (std::size_t i = 0; i < std::size(kLists); ++i) {
    SCOPED_TRACE(kLists[i].list);
    std::vector<std::int64_t> sent = ids(uploads()[0].json(), kLists[i]);
    std::vector<std::int64_t> second = ids(uploads()[1].json(), kLists[i]);
    sent.insert(sent.end(), second.begin(), second.end());
    // The two batches joined give every id exactly once, in order, with no gap and no repeat.
    EXPECT_EQ(sent, range(1, totals[i]));
    EXPECT_EQ(cursor(kLists[i].table).last_id, totals[i]);
    // A resume_id of 0 means the scan of that table has finished.
    EXPECT_EQ(cursor(kLists[i].table).resume_id, 0);
  }
  // The finished scan's time is when it began.
  EXPECT_EQ(cursor("sales_order"), (SyncCursor{250, began, 0, ""}));

  Json nothing = upload();
  EXPECT_EQ(nothing["success"], true);
  EXPECT_EQ(nothing["message"], "没有新数据需要同步");
  // When nothing is sent there is no "data" key, and the next line shows no request was made.
  EXPECT_FALSE(nothing.contains("data"));
  EXPECT_EQ(uploads().size(), 2u);
}

TEST_F(DocUpload, ChangedDocumentsGoOutAgainButLedgerAndPaymentsDoNot) {
  sign_in_owner();
  generate();
  // Empties the default book in two uploads before the changes are made.
  ASSERT_EQ(upload_all(), 2);
  age_cursors();
  // Drops the earlier requests so that last_payload() can only be the upload made after the
  // changes.
  cloud_.clear_received();

  // Only a line changes, yet order 5 goes out again, so a change to a line counts as a change to
  // its document.
  exec("UPDATE sales_order_item SET quantity = 9 WHERE order_id = 5 AND product_id = 80");
  // Removing transfer 7's only line also sends the transfer again, now with null items.
  exec("DELETE FROM stock_transfer_item WHERE transfer_id = 7");
  exec("UPDATE stock_log SET quantity = 99 WHERE id = 10");
  // Ledger and payment rows edited under their last ids are not sent again, because those tables
  // only move forward by id.
  exec("UPDATE payment_record SET amount = 99 WHERE id = 10");
  Json r = upload();
  ASSERT_EQ(r["success"], true) << r["message"];
  Json body = last_payload();
  EXPECT_EQ(ids(body, kLists[0]), (std::vector<std::int64_t>{5}));
  EXPECT_EQ(body["sales_orders"][0]["items"][0]["quantity"], 9.0);
  EXPECT_EQ(ids(body, kLists[5]), (std::vector<std::int64_t>{7}));
  EXPECT_TRUE(body["stock_transfers"][0]["items"].is_null());
  for (const char* absent : {"purchase_orders", "stock_logs", "payments", "stock_adjusts"}) {
    EXPECT_FALSE(body.contains(absent)) << absent;
  }
  // Re-sending changed documents leaves last_id at the highest id ever sent.
  EXPECT_EQ(cursor("sales_order").last_id, 250);
  EXPECT_EQ(cursor("stock_log").last_id, 600);
}

TEST_F(DocUpload, MoreChangedDocumentsThanABatchAllGoOut) {
  sign_in_owner();
  // 300 sales orders are emptied in two uploads (200 + 100); every other table keeps its default
  // size.
  generate({.sales = 300});
  ASSERT_EQ(upload_all(), 2);
  age_cursors();
  cloud_.clear_received();
  const std::string stored = cursor("sales_order").synced_at;

  // 250 changed documents are more than one batch of 200.
  exec("UPDATE sales_order SET remark = '改' WHERE id <= 250");
  ASSERT_EQ(upload()["success"], true);
  EXPECT_EQ(ids(last_payload(), kLists[0]), range(1, 200));
  // Half-way: the id stays, the time waits for the end of the scan.
  EXPECT_EQ(cursor("sales_order").last_id, 300);
  EXPECT_EQ(cursor("sales_order").synced_at, stored);
  EXPECT_EQ(cursor("sales_order").resume_id, 200);
  Json status = status_answer()["data"];
  // 250 changed minus the 200 already re-sent leaves 50 waiting.
  EXPECT_EQ(status[0]["pending"], 50);

  ASSERT_EQ(upload()["success"], true);
  // The second batch finishes the scan with 201 to 250, and only then does synced_at move past the
  // stored time.
  EXPECT_EQ(ids(last_payload(), kLists[0]), range(201, 250));
  EXPECT_EQ(cursor("sales_order").resume_id, 0);
  EXPECT_GT(cursor("sales_order").synced_at, stored);
}

TEST_F(DocUpload, AScanWhoseRestDisappearedEndsAndMovesItsTime) {
  sign_in_owner();
  generate({.sales = 300});
  ASSERT_EQ(upload()["success"], true);
  // After the first upload 100 sales orders are still left behind resume_id 200.
  ASSERT_EQ(cursor("sales_order").resume_id, 200);
  // Deletes the rest of the scan, so the next query finds no rows after 200.
  exec("DELETE FROM sales_order WHERE id > 200");
  const std::string began = cursor("sales_order").scan_started_at;
  ASSERT_EQ(upload()["success"], true);  // the rest of the other tables
  EXPECT_FALSE(last_payload().contains("sales_orders"));
  // The scan ends with nothing sent for the table, last_id stays 200, and its start time becomes
  // synced_at.
  EXPECT_EQ(cursor("sales_order"), (SyncCursor{200, began, 0, ""}));
}

TEST_F(DocUpload, AFailedUploadMovesNoCursor) {
  sign_in_owner();
  generate();
  ASSERT_EQ(upload()["success"], true);
  std::vector<SyncCursor> before;
  // Snapshot of every cursor after one good upload; each failure below must leave all of them as
  // they are.
  for (const auto& key : kLists) before.push_back(cursor(key.table));

  // The fake refuses with a service message, and the answer passes that message on as it is.
  cloud_.script("/api/sync/upload", FakeReply::refuse("服务维护中"));
  Json refused = upload();
  EXPECT_EQ(refused["success"], false);
  EXPECT_EQ(refused["message"], "服务维护中");
  cloud_.clear_scripts();
  {
    // An address where nothing listens; the answer is the network-failure message with its prefix.
    testing::ScopedCloudAddress nowhere("http://127.0.0.1:1");
    Json unreachable = upload();
    EXPECT_EQ(unreachable["success"], false);
    EXPECT_EQ(unreachable["message"], "网络连接失败: 网络连接失败，请检查网络");
  }
  {
    // Cut, as at a stop, while it waits on a service that took it and
    // never answers: it fails as when the service cannot be reached.
    testing::StalledService silent;
    testing::ScopedCloudAddress stalled(silent.base_url());
    // The upload runs on its own thread because it blocks waiting for an answer that never comes.
    auto waiting = std::async(std::launch::async, [&] { return upload(); });
    // Cuts only after the request has reached the service, so the cut lands while the upload is
    // waiting.
    EXPECT_TRUE(silent.wait_requests(1));
    cloud::cut_exchanges();
    const bool ended = waiting.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    Json cut = waiting.get();
    // Turned back on straight after get(), so the later uploads in this test can reach the fake.
    cloud::resume_exchanges();
    EXPECT_TRUE(ended);
    EXPECT_EQ(cut["success"], false);
    EXPECT_EQ(cut["message"], "网络连接失败: 网络连接失败，请检查网络");
  }
  for (std::size_t i = 0; i < std::size(kLists); ++i) EXPECT_EQ(cursor(kLists[i].table), before[i]) << i;

  // The next upload sends the same batch again.
  ASSERT_EQ(upload()["success"], true);
  // The second batch of sales orders, which was refused, cut or unsent three times, is the one
  // that goes out now.
  EXPECT_EQ(ids(last_payload(), kLists[0]), range(201, 250));
}

TEST_F(DocUpload, LoginAndBookComeFirst) {
  generate();
  // Before signing in, upload is refused with the login message before any check of the book.
  Json no_login = upload();
  EXPECT_EQ(no_login["success"], false);
  EXPECT_EQ(no_login["message"], "请先登录账号");
  EXPECT_EQ(full_reupload()["message"], "请先登录账号");
  sign_in_owner();
  // Takes the open book away; it is put back right after the three calls so the fixture keeps
  // working.
  auto book = books::take_current_book();
  Json no_book = upload();
  Json no_book_full = full_reupload();
  Json no_book_status = status_answer();
  books::publish_current_book(1, book);
  EXPECT_EQ(no_book["message"], "未打开账套，请先选择账套");
  EXPECT_EQ(no_book_full["message"], "未打开账套，请先选择账套");
  // Status needs no login (see the next test) but still needs an open book.
  EXPECT_EQ(no_book_status["success"], false);
  EXPECT_EQ(no_book_status["message"], "未打开账套，请先选择账套");
  // No failing check reached the service.
  EXPECT_TRUE(uploads().empty());
}

TEST_F(DocUpload, StatusShowsEachTablesCursorAndWaitingRows) {
  // With no cursor rows, every row of a table counts as pending.
  generate();
  // No login needed; no cursor rows yet.
  Json r = status_answer();
  ASSERT_EQ(r["success"], true) << r["message"];
  EXPECT_EQ(r["data"], (Json::array({
                           {{"table", "sales_order"}, {"lastSyncedId", 0}, {"syncedAt", ""}, {"pending", 250}},
                           {{"table", "purchase_order"}, {"lastSyncedId", 0}, {"syncedAt", ""}, {"pending", 250}},
                           {{"table", "stock_log"}, {"lastSyncedId", 0}, {"syncedAt", ""}, {"pending", 600}},
                           {{"table", "payment_record"}, {"lastSyncedId", 0}, {"syncedAt", ""}, {"pending", 600}},
                           {{"table", "stock_adjust"}, {"lastSyncedId", 0}, {"syncedAt", ""}, {"pending", 120}},
                           {{"table", "stock_transfer"}, {"lastSyncedId", 0}, {"syncedAt", ""}, {"pending", 120}},
                       })));
  sign_in_owner();
  ASSERT_EQ(upload()["success"], true);
  Json after = status_answer()["data"];
  EXPECT_EQ(after[0]["lastSyncedId"], 200);
  // 200 sales orders sent, so 250 - 200 = 50 are still waiting.
  EXPECT_EQ(after[0]["pending"], 50);
  // While its scan goes on a table shows when the scan began.
  EXPECT_EQ(after[0]["syncedAt"], cursor("sales_order").scan_started_at);
  // Stock log: 600 - 500 = 100 waiting, and the time shown is the cursor's synced_at.
  EXPECT_EQ(after[2]["pending"], 100);
  EXPECT_EQ(after[2]["syncedAt"], cursor("stock_log").synced_at);
}

TEST_F(DocUpload, FullReuploadSendsEverythingAgain) {
  sign_in_owner();
  // On a book with nothing in it, the full re-upload succeeds without sending a request.
  Json empty = full_reupload();
  EXPECT_EQ(empty["success"], true);
  EXPECT_EQ(empty["message"], "没有需要补传的数据");
  EXPECT_TRUE(uploads().empty());

  generate();
  // Normal uploads first move every cursor to its end, so the full re-upload has to reset them to
  // send anything.
  ASSERT_EQ(upload_all(), 2);
  cloud_.clear_received();
  Json r = full_reupload();
  ASSERT_EQ(r["success"], true) << r["message"];
  // The reset sends all rows again in the same batch sizes, so the default book takes 2 batches.
  EXPECT_EQ(r["message"], "全量补传完成，共上报 2 批数据");
  ASSERT_EQ(uploads().size(), 2u);
  EXPECT_EQ(ids(uploads()[0].json(), kLists[2]), range(1, 500));
  EXPECT_EQ(ids(uploads()[1].json(), kLists[2]), range(501, 600));
  // After the full re-upload, the cursors stand at the end again.
  EXPECT_EQ(cursor("sales_order").last_id, 250);
}

TEST_F(DocUpload, FullReuploadStopsAtAFailureAndKeepsWhatWasSent) {
  sign_in_owner();
  // 450 sales orders take three batches (200, 200, 50); every other table fits in two.
  generate({.sales = 450});
  cloud_.on_sync_upload([](const FakeRequest&, int number) -> std::optional<FakeReply> {
    // The counter starts at 1 for this fake's upload requests, so the third batch fails after two
    // good ones.
    if (number == 3) return FakeReply::broken();
    return std::nullopt;
  });
  Json r = full_reupload();
  EXPECT_EQ(r["success"], false);
  EXPECT_EQ(r["message"], "已补传 2 批后网络失败: 网络连接失败，请检查网络，可重新点击继续");
  // The two batches that went out stay recorded: sales stands at 400 with its scan to resume after
  // 400.
  EXPECT_EQ(cursor("sales_order").last_id, 400);
  EXPECT_EQ(cursor("sales_order").resume_id, 400);
  EXPECT_EQ(cursor("stock_log").last_id, 600);
  // Logs and transfers finished inside the two batches that were sent.
  EXPECT_EQ(cursor("stock_transfer").last_id, 120);

  cloud_.on_sync_upload([](const FakeRequest&, int number) -> std::optional<FakeReply> {
    // The fake has already counted three requests, so number 4 is the first batch of this second
    // run, as "0 批" confirms.
    if (number == 4) return FakeReply::refuse("额度已满");
    return std::nullopt;
  });
  r = full_reupload();
  EXPECT_EQ(r["success"], false);
  EXPECT_EQ(r["message"], "已补传 0 批后服务端返回失败: 额度已满");
  // The reset stays: everything waits again.
  EXPECT_EQ(cursor("stock_log").last_id, 0);
}

TEST_F(DocUpload, AFailingBatchQueryLeavesItsTableOutAndEveryStepIsLogged) {
  sign_in_owner();
  generate({.sales = 3, .purchases = 3, .logs = 3, .payments = 3, .adjusts = 3, .transfers = 3});
  // With its table gone, the transfer batch query fails on every run.
  exec("DROP TABLE stock_transfer");
  Json r = upload();
  ASSERT_EQ(r["success"], true) << r["message"];
  // Only the failing table is left out; the other tables' rows still go out.
  EXPECT_FALSE(last_payload().contains("stock_transfers"));
  EXPECT_EQ(ids(last_payload(), kLists[4]), range(1, 3));
  // The failing table does not keep the upload from finding that nothing else is new.
  EXPECT_EQ(upload()["message"], "没有新数据需要同步");
  cloud_.script("/api/sync/upload", FakeReply::refuse("服务维护中"));
  EXPECT_EQ(full_reupload()["success"], false);
  cloud_.clear_scripts();
  // Three rows per table fit in one batch.
  EXPECT_EQ(full_reupload()["message"], "全量补传完成，共上报 1 批数据");

  std::vector<std::string> lines = sync_lines();
  // Each upload or full re-upload pass logs the transfer query failure. Passes that reset cursors
  // log the reset first. The successful full re-upload logs the failure twice before it reports
  // completion.
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_TRUE(lines[0].starts_with("[sync] 查询待同步调拨单失败: ")) << lines[0];
  EXPECT_EQ(lines[1], "[sync] 上报成功: 上报成功");
  EXPECT_TRUE(lines[2].starts_with("[sync] 查询待同步调拨单失败: ")) << lines[2];
  EXPECT_EQ(lines[3], "[sync] 上报：没有新数据需要同步");
  EXPECT_EQ(lines[4], "[sync] 全量补传：游标已重置");
  EXPECT_TRUE(lines[5].starts_with("[sync] 查询待同步调拨单失败: ")) << lines[5];
  EXPECT_EQ(lines[6], "[sync] 全量补传失败（服务端，第 1 批）: 服务维护中");
  EXPECT_EQ(lines[7], "[sync] 全量补传：游标已重置");
  EXPECT_TRUE(lines[8].starts_with("[sync] 查询待同步调拨单失败: ")) << lines[8];
  EXPECT_TRUE(lines[9].starts_with("[sync] 查询待同步调拨单失败: ")) << lines[9];
  EXPECT_EQ(lines[10], "[sync] 全量补传完成，共 1 批");
}

}  // namespace
}  // namespace orlu::sync
