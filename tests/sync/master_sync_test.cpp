// One master-data synchronisation against the local fake of the cloud
// service: what goes up, which reply pairs are kept, what happens to the
// tombstones, and the answer.
#include "sync/master_sync.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "books/current_book.h"
#include "db/master_tombstone.h"
#include "support/binding_fixture.h"
#include "support/book_cloud_fixture.h"

namespace orlu::sync {
namespace {

using testing::FakeReply;
using testing::FakeRequest;

// The fixture joins an open-book cloud test with the sync bindings registered, so `call()` reaches
// `PsiSyncMasterData` just as the interface does.
class MasterSync : public testing::WithBindings<testing::OpenBookCloudTest, register_sync_bindings> {
 protected:
  void SetUp() override {
    WithBindings::SetUp();
    // The membership push has tests of its own; here the service gives the
    // book's levels no cloud ids, so the counts are the product data's.
    cloud_.set_vip_push_assigns(false);
  }
  // A book with no master data at all.
  void empty_book() {
    // Clears the five tables whose rows fill the push body, so only rows a test inserts afterwards
    // go up; `master_map` and `master_tombstone` are left untouched.
    for (const char* table : {"product", "product_category", "product_brand", "product_unit", "pay_method"}) {
      exec(std::string("DELETE FROM ") + table);
    }
  }
  // Returns the first column of the first row as an integer, so it also reads back single ids, as
  // the unit and category checks below do.
  std::int64_t count(const std::string& sql, const db::Params& params = {}) { return scalar(sql, params).as_int(); }
  // One master-data synchronisation as the interface runs it: its answer.
  Json sync_answer() { return call("PsiSyncMasterData", Json::array()); }
  // Records a local/cloud pair as if an earlier synchronisation had made it; note the argument
  // order (local, cloud) differs from the bound order (cloud, local).
  void map(const std::string& table, std::int64_t local_id, std::int64_t cloud_id) {
    exec("INSERT INTO master_map (table_name, cloud_id, local_id) VALUES (?, ?, ?)", {table, cloud_id, local_id});
  }
  std::vector<FakeRequest> pushes() const { return cloud_.received("/api/sync/master/push"); }
};

// Signed out is not an error: the answer succeeds with `logged_in` false, and the fake sees no
// request at all.
TEST_F(MasterSync, NotSignedInSkipsWithoutARequest) {
  Json r = sync_answer();
  EXPECT_EQ(r["success"], true);
  EXPECT_EQ(r["message"], "未登录云端，跳过同步");
  EXPECT_EQ(r["data"], (Json{{"logged_in", false}}));
  EXPECT_TRUE(cloud_.received().empty());
}

TEST_F(MasterSync, NoOpenBookFails) {
  sign_in_owner();
  // The open book is taken away for the call and published back as book 1 before any check, so the
  // book is back whatever the checks find.
  auto book = books::take_current_book();
  Json r = sync_answer();
  books::publish_current_book(1, book);
  EXPECT_EQ(r["success"], false);
  EXPECT_EQ(r["message"], "未打开账套，请先选择账套");
}

// With nothing local, no push request is made, yet every pull still runs; `pushed` and `pulled`
// are both 0.
TEST_F(MasterSync, NothingToPushSendsNoPushButStillPulls) {
  sign_in_owner();
  empty_book();
  Json r = sync_answer();
  EXPECT_EQ(r["success"], true) << r["message"];
  EXPECT_EQ(r["message"], "商品档案同步完成（上行 0，下行 0）");
  EXPECT_EQ(r["data"], (Json{{"logged_in", true}, {"pushed", 0}, {"pulled", 0}}));
  EXPECT_TRUE(pushes().empty());
  // Five tables of product data, then the levels and the members.
  EXPECT_EQ(cloud_.received("/api/sync/master/pull").size(), 7u);
}

TEST_F(MasterSync, PushBodyCarriesTheBooksMasterData) {
  sign_in_owner();
  empty_book();
  // The industry holds a space and an ampersand so the pull check below can see it encoded as
  // `eye+wear%26co`. It is reset to "general" right after the call, before an ASSERT could leave
  // the test early.
  books::set_current_industry("eye wear&co");
  std::int64_t synced_cat = exec("INSERT INTO product_category (name, sort_order) VALUES ('已同步', 1)");
  std::int64_t new_cat =
      exec("INSERT INTO product_category (name, parent_id, sort_order) VALUES ('新', ?, 2)", {synced_cat});
  // Because `synced_cat` is mapped to cloud id 300, only `new_cat` goes up; its parent is given by
  // local id, not by 300.
  map("product_category", synced_cat, 300);
  std::int64_t brand = exec("INSERT INTO product_brand (name, sort_order) VALUES ('牌', 3)");
  std::int64_t live = exec(
      "INSERT INTO product (code, name, category_id, brand_id, barcode, purchase_price, sale_price, updated_at) "
      "VALUES ('A1', '甲', ?, ?, '690', 1.5, 2.25, '2024-05-01 10:00:00')",
      {new_cat, brand});
  // A mapped live product still goes up, carrying its cloud id 700.
  map("product", live, 700);
  // A deleted product with a cloud id is sent only as a product tombstone (701); the deleted C1
  // has no mapping and so appears nowhere in the body.
  std::int64_t binned = exec("INSERT INTO product (code, name, deleted_at) VALUES ('B1', '乙', '2024-05-02')");
  map("product", binned, 701);
  exec("INSERT INTO product (code, name, deleted_at) VALUES ('C1', '丙', '2024-05-02')");  // never synchronised
  // The stored tombstone comes first in the list, ahead of the one derived from the deleted
  // product.
  exec("INSERT INTO master_tombstone (table_name, cloud_id) VALUES ('product_unit', 55)");

  Json r = sync_answer();
  books::set_current_industry("general");
  ASSERT_EQ(r["success"], true) << r["message"];
  ASSERT_EQ(pushes().size(), 1u);
  Json body = pushes()[0].json();
  EXPECT_EQ(body["industry"], "eye wear&co");
  EXPECT_EQ(body["categories"],
            Json::parse(R"([{"local_id":)" + std::to_string(new_cat) + R"(,"name":"新","parent_local_id":)" +
                        std::to_string(synced_cat) + R"(,"sort_order":2}])"));
  EXPECT_EQ(body["brands"], (Json::array({{{"local_id", brand}, {"name", "牌"}, {"sort_order", 3}}})));
  EXPECT_TRUE(body["units"].is_null()) << "an empty list goes up as null";
  EXPECT_TRUE(body["pay_methods"].is_null());
  ASSERT_EQ(body["products"].size(), 1u);
  const Json& p = body["products"][0];
  EXPECT_EQ(p["local_id"], live);
  EXPECT_EQ(p["cloud_id"], 700);
  EXPECT_EQ(p["category_local_id"], new_cat);
  EXPECT_EQ(p["brand_local_id"], brand);
  // `purchase_price` goes up as `cost_price`, and `track_stock` goes up as 1 although the insert
  // never set it.
  EXPECT_EQ(p["cost_price"], 1.5);
  EXPECT_EQ(p["track_stock"], 1);
  EXPECT_EQ(p["updated_at"], "2024-05-01 10:00:00");
  EXPECT_EQ(body["tombstones"],
            (Json::array({{{"table", "product_unit"}, {"cloud_id", 55}}, {{"table", "product"}, {"cloud_id", 701}}})));
  // Every pull carries `include_deleted=1` and the encoded industry.
  for (const auto& pull : cloud_.received("/api/sync/master/pull")) {
    EXPECT_NE(pull.target.find("&include_deleted=1&industry=eye+wear%26co"), std::string::npos) << pull.target;
  }
}

TEST_F(MasterSync, OnlyReplyPairsWithTwoPositiveIdsAreRecorded) {
  sign_in_owner();
  struct Case {
    const char* key;
    Json cloud_id;
    std::int64_t local_id;  // the pair recorded; 0 for none
  };
  // Traced: "12"→99 and " 14x"→95 are kept, so a key with a leading space and trailing letters
  // still yields local 14. A local id of 0 or −3, "abc", an overflowing key, cloud id 0, and the
  // string "94" are all dropped.
  const Case cases[] = {
      {"12", 99, 12}, {"0", 98, 0},     {"-3", 97, 0},   {"abc", 96, 0},
      {"13", 0, 0},   {" 14x", 95, 14}, {"15", "94", 0}, {"99999999999999999999", 93, 0},
  };
  Json brand_map = Json::object();
  for (const auto& c : cases) brand_map[c.key] = c.cloud_id;
  // A `unit_map` pair is kept too, while a `category_map` that is not an object is ignored without
  // failing the sync.
  cloud_.set_master_push_reply({{"brand_map", brand_map}, {"unit_map", {{"16", 92}}}, {"category_map", "bad"}});

  Json r = sync_answer();
  ASSERT_EQ(r["success"], true) << r["message"];
  // Three pairs were kept: 12 and 14 for brands, 16 for units.
  EXPECT_EQ(r["data"]["pushed"], 3);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // Cases whose cloud id is not a number are checked against 0, and no row with cloud id 0 may
    // exist.
    std::int64_t cloud_id = c.cloud_id.is_number() ? c.cloud_id.get<std::int64_t>() : 0;
    EXPECT_EQ(count("SELECT COUNT(*) FROM master_map WHERE table_name='product_brand' AND cloud_id=? AND local_id=?",
                    {cloud_id, c.local_id}),
              c.local_id > 0 ? 1 : 0);
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM master_map"), 3);
  EXPECT_EQ(count("SELECT local_id FROM master_map WHERE table_name='product_unit' AND cloud_id=92"), 16);
}

TEST_F(MasterSync, OnlyPairsNotHeldAlreadyAreWritten) {
  sign_in_owner();
  exec("CREATE TABLE map_writes (cloud_id INTEGER, local_id INTEGER)");
  // The triggers log every insert and update of a product pair, so writes can be counted apart
  // from the final table contents.
  exec(
      "CREATE TRIGGER map_insert AFTER INSERT ON master_map WHEN NEW.table_name = 'product' BEGIN "
      "INSERT INTO map_writes VALUES (NEW.cloud_id, NEW.local_id); END");
  exec(
      "CREATE TRIGGER map_update AFTER UPDATE ON master_map WHEN NEW.table_name = 'product' BEGIN "
      "INSERT INTO map_writes VALUES (NEW.cloud_id, NEW.local_id); END");
  map("product", 1, 50);  // held as the reply has it
  map("product", 9, 51);  // the reply pairs cloud id 51 with another row
  // Forgets the two writes made while seeding.
  exec("DELETE FROM map_writes");
  // A new pair, and one cloud id given twice: the later pair stands.
  cloud_.set_master_push_reply({{"product_map", {{"1", 50}, {"2", 51}, {"3", 52}, {"4", 53}, {"5", 53}}}});

  Json r = sync_answer();
  ASSERT_EQ(r["success"], true) << r["message"];
  EXPECT_EQ(r["data"]["pushed"], 5);
  // Three writes: 51 moves from local 9 to 2, 52 is new, and 53 is written once, as 53:5. 50:1 was
  // already held; 53:4 never reaches the table.
  EXPECT_EQ(count("SELECT COUNT(*) FROM map_writes"), 3);
  EXPECT_EQ(count("SELECT COUNT(*) FROM map_writes WHERE cloud_id = 50"), 0);
  EXPECT_EQ(scalar("SELECT group_concat(cloud_id || ':' || local_id, ' ') FROM (SELECT * FROM master_map "
                   "WHERE table_name = 'product' ORDER BY cloud_id)")
                .as_text(),
            "50:1 51:2 52:3 53:5");

  // The same reply again: everything is held, nothing is written.
  exec("DELETE FROM map_writes");
  r = sync_answer();
  ASSERT_EQ(r["success"], true) << r["message"];
  // `pushed` counts the reply's pairs, five here, even when none of them is written.
  EXPECT_EQ(r["data"]["pushed"], 5);
  EXPECT_EQ(count("SELECT COUNT(*) FROM map_writes"), 0);
}

TEST_F(MasterSync, AcceptedTombstonesAreTheOnesSent) {
  sign_in_owner();
  exec("INSERT INTO master_tombstone (table_name, cloud_id) VALUES ('pay_method', 61)");

  cloud_.set_master_push_reply(Json::object());  // no marker: every tombstone stays
  ASSERT_EQ(sync_answer()["success"], true);
  EXPECT_EQ(count("SELECT COUNT(*) FROM master_tombstone"), 1);

  // Only the marker's presence matters: the sent tombstone for `pay_method` 61 is removed although
  // the value is 0.
  cloud_.set_master_push_reply({{"tombstones_accepted", 0}});  // its number is not looked at
  ASSERT_EQ(sync_answer()["success"], true);
  EXPECT_EQ(count("SELECT COUNT(*) FROM master_tombstone"), 0);

  // A category deleted while the push is under way keeps its tombstone.
  std::int64_t cat = exec("INSERT INTO product_category (name) VALUES ('待删')");
  map("product_category", cat, 62);
  exec("INSERT INTO master_tombstone (table_name, cloud_id) VALUES ('pay_method', 63)");
  // The hook runs while the fake handles the push, after the body was built, so tombstone 62 is
  // recorded too late to be sent.
  cloud_.on_master_push([&](const FakeRequest&) {
    db::recordMasterTombstone(db(), "product_category", cat);
    exec("DELETE FROM product_category WHERE id=?", {cat});
  });
  ASSERT_EQ(sync_answer()["success"], true);
  // The hook captures locals by reference, so it is cleared once the push is done.
  cloud_.on_master_push(nullptr);
  EXPECT_EQ(pushes().back().json()["tombstones"], (Json::array({{{"table", "pay_method"}, {"cloud_id", 63}}})));
  EXPECT_EQ(count("SELECT COUNT(*) FROM master_tombstone WHERE table_name='pay_method'"), 0);
  EXPECT_EQ(count("SELECT cloud_id FROM master_tombstone WHERE table_name='product_category'"), 62);

  // The reply still carries the marker set above, so the category tombstone, now sent, is removed.
  ASSERT_EQ(sync_answer()["success"], true);
  EXPECT_EQ(pushes().back().json()["tombstones"], (Json::array({{{"table", "product_category"}, {"cloud_id", 62}}})));
  EXPECT_EQ(count("SELECT COUNT(*) FROM master_tombstone"), 0);
}

// A refused push fails the answer but the pulls still run: two cloud brands come down, and the
// message reports both the refusal text and the pull count.
TEST_F(MasterSync, RefusedPushStillPullsAndReportsBoth) {
  sign_in_owner();
  exec("INSERT INTO master_tombstone (table_name, cloud_id) VALUES ('pay_method', 64)");
  cloud_.script("/api/sync/master/push", FakeReply::refuse("x"));
  cloud_.set_master_rows("product_brand",
                         Json::parse(R"([{"id": 801, "name": "云牌"}, {"id": 802, "name": "云牌二"}])"));
  Json r = sync_answer();
  EXPECT_EQ(r["success"], false);
  EXPECT_EQ(r["message"], "商品档案上行失败（x），下行 2 条");
  EXPECT_EQ(r["data"], (Json{{"logged_in", true}, {"pushed", 0}, {"pulled", 2}}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM master_tombstone"), 1) << "the tombstones stay for the next push";

  // With the script gone the push goes through and the kept tombstone is removed.
  cloud_.clear_scripts();
  r = sync_answer();
  EXPECT_EQ(r["success"], true) << r["message"];
  EXPECT_EQ(count("SELECT COUNT(*) FROM master_tombstone"), 0);
}

TEST_F(MasterSync, UnreachableServiceIsReportedAsThePushError) {
  sign_in_owner();
  exec("INSERT INTO master_tombstone (table_name, cloud_id) VALUES ('pay_method', 65)");
  // Port 1 on loopback gives a connection failure; its text appears inside the push-failure
  // message.
  testing::ScopedCloudAddress nowhere("http://127.0.0.1:1");
  Json r = sync_answer();
  EXPECT_EQ(r["success"], false);
  EXPECT_EQ(r["message"], "商品档案上行失败（网络连接失败，请检查网络），下行 0 条");
  EXPECT_EQ(r["data"], (Json{{"logged_in", true}, {"pushed", 0}, {"pulled", 0}}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM master_tombstone"), 1);
}

TEST_F(MasterSync, TwoSynchronisationsRunOneAfterTheOther) {
  sign_in_owner();
  // The first push is held until a second push arrives or a while has passed;
  // only a second synchronisation running beside the first could send it.
  std::mutex mu;
  std::condition_variable cv;
  int push_count = 0;
  std::promise<void> first_push_arrived;
  // If the two synchronisations were serialised, the first push simply waits out the 500 ms and
  // the test still passes, only slower.
  cloud_.on_master_push([&](const FakeRequest&) {
    std::unique_lock lock(mu);
    if (++push_count == 1) {
      first_push_arrived.set_value();
      cv.wait_for(lock, std::chrono::milliseconds(500), [&] { return push_count > 1; });
    } else {
      cv.notify_all();
    }
  });
  auto first = std::async(std::launch::async, [this] { return sync_answer(); });
  // The second synchronisation starts only once the first is inside its push; had they overlapped,
  // both pushes would sit next to each other in the log.
  first_push_arrived.get_future().wait();
  auto second = std::async(std::launch::async, [this] { return sync_answer(); });
  EXPECT_EQ(first.get()["success"], true);
  EXPECT_EQ(second.get()["success"], true);
  cloud_.on_master_push(nullptr);

  std::vector<std::string> paths;
  // Only `/api/sync/` requests are kept, leaving out the sign-in and any other traffic.
  for (const auto& r : cloud_.received()) {
    if (r.path.starts_with("/api/sync/")) paths.push_back(r.path);
  }
  // Each: the product push, five pulls, the membership push and its two pulls.
  ASSERT_EQ(paths.size(), 18u);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // Each run is nine requests: i=0 and i=9 are the product pushes, i=6 and i=15 the membership
    // pushes, and every other index is a pull.
    const char* expected = i % 9 == 0 ? "/api/sync/master/push" : "/api/sync/master/pull";
    if (i % 9 == 6) expected = "/api/sync/vip/push";
    EXPECT_EQ(paths[i], expected) << i;
  }
}

}  // namespace
}  // namespace orlu::sync
