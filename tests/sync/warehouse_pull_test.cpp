// The manual pull of master data with the warehouses and warehousing records
// against the local fake of the cloud service, the cloud product lookup and
// the versions query.
#include "sync/warehouse_pull.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/config_dir.h"
#include "cloud/session.h"
#include "db/master_map.h"
#include "db/tx_helpers.h"
#include "support/binding_fixture.h"
#include "support/book_cloud_fixture.h"
#include "support/held_writer.h"

namespace orlu::sync {
namespace {

using testing::FakeReply;

// Fixture over an open book and the fake cloud. Its helpers read results back as counts, texts and
// pairs, and call the three operations by their interface names.
class WarehousePull : public testing::WithBindings<testing::OpenBookCloudTest, register_sync_bindings> {
 protected:
  void SetUp() override {
    WithBindings::SetUp();
    cloud_.set_vip_push_assigns(false);
  }
  std::int64_t count(const std::string& sql, const db::Params& params = {}) { return scalar(sql, params).as_int(); }
  // The aggregate always yields one row, so an unpaired cloud id reads as 0 instead of giving no
  // row.
  std::int64_t local_of(const std::string& table, std::int64_t cloud_id) {
    return count("SELECT COALESCE(MAX(local_id), 0) FROM master_map WHERE table_name = ? AND cloud_id = ?",
                 {table, cloud_id});
  }
  std::string text(const std::string& sql, const db::Params& params = {}) { return scalar(sql, params).as_text(); }
  // The operations as the interface calls them: their answers.
  Json pull() { return call("PsiPullMasterData", Json::array({Json::array()})); }
  Json lookup(const std::string& barcode, const std::string& name) {
    return call("PsiLookupCloudProduct", {barcode, name});
  }
  Json versions() { return call("PsiGetMasterVersions", Json::array()); }
  // Tables asked for by the pull requests received.
  std::vector<std::string> pulled_tables() const {
    std::vector<std::string> out;
    for (const auto& r : cloud_.received("/api/sync/master/pull")) {
      auto it = r.query.find("table");
      if (it != r.query.end()) out.push_back(it->second);
    }
    return out;
  }
  // The "[sync] 基础数据" lines of the application log, without their time stamps.
  static std::vector<std::string> pull_lines() {
    std::vector<std::string> out;
    if (!std::filesystem::exists(psiLogDir())) return out;
    for (const auto& f : std::filesystem::directory_iterator(psiLogDir())) {
      std::ifstream in(f.path());
      for (std::string line; std::getline(in, line);) {
        auto at = line.find("[sync] 基础数据");
        if (at != std::string::npos) out.push_back(line.substr(at));
      }
    }
    return out;
  }
  // The address embeds the untrimmed name, which shows whether trimming touched only the name
  // column.
  static Json warehouse(std::int64_t id, const std::string& name) {
    return {{"id", id}, {"name", name}, {"address", "地址" + name}, {"contact", "张三"}, {"remark", ""}};
  }
  // Fixed settings, so a merged location can be checked for temp_zone, both temperatures, status
  // and sort order.
  static Json location(std::int64_t id, std::int64_t warehouse_id, std::int64_t parent_id, std::int64_t level,
                       const std::string& name) {
    return {{"id", id},
            {"warehouse_id", warehouse_id},
            {"parent_id", parent_id},
            {"level", level},
            {"name", name},
            {"node_type", "zone"},
            {"temp_zone", "chilled"},
            {"temp_min", 2},
            {"temp_max", 8.5},
            {"status", 1},
            {"sort_order", 3}};
  }
};

// When signed out, the pull answers before sending any request and leaves the warehouse table
// untouched.
TEST_F(WarehousePull, SignedOutAsksToSignInAndWritesNothing) {
  cloud_.set_master_rows("warehouse", Json::array({warehouse(1, "云仓")}));
  const auto before = count("SELECT COUNT(*) FROM warehouse");
  Json r = pull();
  EXPECT_EQ(r["success"], false);
  EXPECT_EQ(r["message"], "请先登录账号");
  EXPECT_TRUE(cloud_.received().empty());
  EXPECT_EQ(count("SELECT COUNT(*) FROM warehouse"), before);
}

// A successful pull reports every row taken over, on the first pull and again on later ones, and
// carries no data field.
TEST_F(WarehousePull, AllStepsSucceedCountsEveryRowTakenOver) {
  sign_in_owner();
  exec("DELETE FROM warehouse");
  cloud_.set_master_rows("warehouse", Json::array({warehouse(11, " 云仓一 "), warehouse(12, "云仓二")}));
  Json r = pull();
  ASSERT_EQ(r["success"], true) << r["message"];
  EXPECT_EQ(r["message"], "基础数据同步完成，共更新 2 条");
  EXPECT_FALSE(r.contains("data"));
  // The name is trimmed, the address keeps its spaces, contact lands in manager, and a pulled
  // warehouse is not the default.
  EXPECT_EQ(text("SELECT name || '|' || address || '|' || manager || '|' || is_default FROM warehouse WHERE id = ?",
                 {local_of("warehouse", 11)}),
            "云仓一|地址 云仓一 |张三|0");
  // The lease table is the last one pulled.
  EXPECT_EQ(pulled_tables().back(), "wh_lease");
  auto strict = cloud_.received("/api/sync/master/pull").back();
  // The last pull request does not ask for deleted rows.
  EXPECT_EQ(strict.query.count("include_deleted"), 0u);
  // Each pull writes one log line, which carries the count.
  EXPECT_EQ(pull_lines(), std::vector<std::string>{"[sync] 基础数据拉取成功，共更新 2 条"});

  // Paired rows take the cloud's values on every pull and count again.
  cloud_.set_master_rows("warehouse", Json::array({warehouse(11, "改名仓"), warehouse(12, "云仓二")}));
  r = pull();
  EXPECT_EQ(r["message"], "基础数据同步完成，共更新 2 条");
  EXPECT_EQ(text("SELECT name FROM warehouse WHERE id = ?", {local_of("warehouse", 11)}), "改名仓");
  EXPECT_EQ(count("SELECT COUNT(*) FROM warehouse"), 2);
}

// A failed product step fails the whole pull only when nothing was taken over. Otherwise it is
// reported as a part failure after the count.
TEST_F(WarehousePull, RefusedPushIsAPartFailureOrTheWholeFailure) {
  sign_in_owner();
  cloud_.script("/api/sync/master/push", FakeReply::refuse("档案服务维护中"));
  const std::string master = "商品档案: 商品档案上行失败（档案服务维护中），下行 0 条";

  // Nothing pulled: the whole pull fails.
  Json r = pull();
  EXPECT_EQ(r["success"], false);
  EXPECT_EQ(r["message"], "基础数据同步失败：" + master);

  cloud_.set_master_rows("warehouse",
                         Json::array({warehouse(21, "甲仓"), warehouse(22, "乙仓"), warehouse(23, "丙仓")}));
  r = pull();
  EXPECT_EQ(r["success"], true);
  EXPECT_EQ(r["message"], "基础数据同步完成，共更新 3 条；部分失败：" + master);
  // The log records both outcomes with the same step text.
  EXPECT_EQ(pull_lines(), (std::vector<std::string>{"[sync] 基础数据拉取失败: " + master,
                                                    "[sync] 基础数据拉取部分失败（更新 3 条）: " + master}));
}

// Each step's failure is noted as its label plus the service's words, and the notes are joined
// with "；" in step order.
TEST_F(WarehousePull, FailedFetchesAreNotedWithTheirWordsAndJoined) {
  sign_in_owner();
  cloud_.script("/api/sync/master/pull", FakeReply::refuse("拉取维护中"));
  Json r = pull();
  EXPECT_EQ(r["success"], false);
  EXPECT_EQ(r["message"],
            "基础数据同步失败：仓库: 拉取维护中；库位: 拉取维护中；温控设备: 拉取维护中；租约: 拉取维护中");
}

// fetchTableErr accepts a null body or an object whose data is a list. Other shapes, refusals and
// broken connections each give the listed message.
TEST_F(WarehousePull, FetchTableErrReadsOnlyAListOfRows) {
  sign_in_owner();
  const std::string token = cloud::loadSessionLocal();
  const PullRequest req{token, "general"};
  struct Case {
    FakeReply reply;
    bool ok;
    std::string error;
  };
  const Case cases[] = {
      {FakeReply::ok({{"data", Json::array({{{"id", 1}}})}}), true, ""},
      {FakeReply::ok(nullptr), true, ""},
      {FakeReply::ok({{"data", "x"}}), false, "解析返回数据失败: data 不是列表"},
      {FakeReply::ok(Json::array()), false, "解析返回数据失败: 返回数据不是对象"},
      {FakeReply::refuse("无权访问"), false, "无权访问"},
      {FakeReply::broken(), false, "网络连接失败，请检查网络"},
  };
  for (const auto& c : cases) {
    cloud_.script("/api/sync/master/pull", c.reply);
    auto rows = fetchTableErr(req, "warehouse");
    EXPECT_EQ(rows.has_value(), c.ok) << c.error;
    if (!rows) {
      EXPECT_EQ(rows.error().message, c.error);
    }
  }
}

// Adds a local warehouse paired with cloud warehouse 7; cloud rows under warehouse 8 have no
// partner.
class WarehouseRecordPull : public WarehousePull {
 protected:
  void SetUp() override {
    WarehousePull::SetUp();
    // Makes sure master_map exists before the pair is written into it.
    db::ensureMasterMap(db());
    wh_ = exec("INSERT INTO warehouse (name) VALUES ('本地仓')");
    exec("INSERT INTO master_map (table_name, cloud_id, local_id) VALUES ('warehouse', 7, ?)", {wh_});
  }
  std::int64_t wh_ = 0;
};

// merge_wh_locations places parents before children, whatever the order of the rows, and builds
// each path from local ids.
TEST_F(WarehouseRecordPull, LocationsArePlacedParentsFirstByThePathRule) {
  // Listed children first; 104's parent 999 is unpaired, so 104 and 105 below
  // it are skipped; 106 belongs to an unpaired warehouse.
  Json rows = Json::array({location(103, 7, 102, 2, "格"), location(102, 7, 101, 1, "架"),
                           location(105, 7, 104, 2, "孙"), location(104, 7, 999, 1, "孤"),
                           location(101, 7, 0, 0, " 冷藏区 "), location(106, 8, 0, 0, "外仓区")});
  // Locations 101, 102 and 103 are placed. Location 104 hangs on unpaired parent 999, 105 on 104,
  // and 106 on unpaired warehouse 8.
  EXPECT_EQ(merge_wh_locations(db(), rows), 3);
  const auto zone = local_of("wh_location", 101);
  const auto shelf = local_of("wh_location", 102);
  const auto cell = local_of("wh_location", 103);
  ASSERT_GT(zone, 0);
  const auto z = std::to_string(zone), s = std::to_string(shelf), c = std::to_string(cell);
  // A root's path is "/zone/" with level 0 and parent 0, and its name is trimmed.
  EXPECT_EQ(
      text("SELECT path || '|' || level || '|' || parent_id || '|' || name FROM wh_location WHERE id = ?", {zone}),
      "/" + z + "/|0|0|冷藏区");
  EXPECT_EQ(text("SELECT path || '|' || level || '|' || parent_id FROM wh_location WHERE id = ?", {shelf}),
            "/" + z + "/" + s + "/|1|" + z);
  EXPECT_EQ(text("SELECT path || '|' || level FROM wh_location WHERE id = ?", {cell}),
            "/" + z + "/" + s + "/" + c + "/|2");
  // temp_min 2 is stored as a real, which shows as 2.0, and the warehouse id is the local one.
  EXPECT_EQ(text("SELECT temp_zone || '|' || temp_min || '|' || temp_max || '|' || sort_order || '|' || warehouse_id "
                 "FROM wh_location WHERE id = ?",
                 {zone}),
            "chilled|2.0|8.5|3|" + std::to_string(wh_));
  EXPECT_EQ(local_of("wh_location", 104), 0);
  EXPECT_EQ(local_of("wh_location", 105), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM wh_location"), 3);

  // A later pull updates the settings but never the place, even when the
  // cloud names another parent.
  Json moved = location(103, 7, 101, 1, "格二");
  moved["status"] = 0;
  // The row counts as taken over, but its parent and path keep the first placement; only the name
  // and status change.
  EXPECT_EQ(merge_wh_locations(db(), Json::array({moved})), 1);
  EXPECT_EQ(
      text("SELECT name || '|' || status || '|' || parent_id || '|' || path FROM wh_location WHERE id = ?", {cell}),
      "格二|0|" + s + "|/" + z + "/" + s + "/" + c + "/");
}

// With no pair, a location matches a local one by warehouse, parent and name. It is paired and
// counted, but its settings are not taken.
TEST_F(WarehouseRecordPull, AnUnpairedLocationMatchesByWarehouseParentAndName) {
  const auto local = exec(
      "INSERT INTO wh_location (warehouse_id, parent_id, name, path, level) VALUES (?, 0, 'A区', "
      "'', 0)",
      {wh_});
  // The path holds the row's own id, so it can only be set after the insert.
  exec("UPDATE wh_location SET path = '/' || id || '/' WHERE id = ?", {local});
  EXPECT_EQ(merge_wh_locations(db(), Json::array({location(201, 7, 0, 0, "A区")})), 1);
  EXPECT_EQ(local_of("wh_location", 201), local);
  EXPECT_EQ(count("SELECT COUNT(*) FROM wh_location"), 1);
  // The inserted row keeps temp_zone 'normal' and does not take the cloud's chilled.
  EXPECT_EQ(text("SELECT temp_zone FROM wh_location WHERE id = ?", {local}), "normal");  // matched, unchanged
}

// A cloud lease matches a local lease by its trimmed number. The first merge pairs it unchanged
// but counts it; the second merge overwrites it.
TEST_F(WarehouseRecordPull, ALeaseWithALocalNumberIsPairedUnchangedThenOverwritten) {
  const auto local = exec(
      "INSERT INTO wh_lease (lease_no, partner_name, warehouse_id, rate) VALUES ('LS20260101000000', '老客户', ?, 5)",
      {wh_});
  Json cloud_lease = {{"id", 301},
                      {"lease_no", " LS20260101000000 "},
                      {"warehouse_id", 7},
                      {"location_id", 0},
                      {"partner_name", "云客户"},
                      {"rate", 12.5},
                      {"status", "active"},
                      {"fee_mode", "by_area"}};
  EXPECT_EQ(merge_wh_leases(db(), Json::array({cloud_lease})), 1);
  EXPECT_EQ(local_of("wh_lease", 301), local);
  // After pairing, the lease still has the local partner and rate.
  EXPECT_EQ(text("SELECT partner_name || '|' || rate FROM wh_lease WHERE id = ?", {local}), "老客户|5.0");
  EXPECT_EQ(merge_wh_leases(db(), Json::array({cloud_lease})), 1);
  // The overwrite takes the partner, rate and fee mode, and partner_id reads 0.
  EXPECT_EQ(
      text("SELECT partner_name || '|' || rate || '|' || fee_mode || '|' || partner_id FROM wh_lease WHERE id = ?",
           {local}),
      "云客户|12.5|by_area|0");

  // A new lease is inserted with its number; one of an unpaired warehouse is skipped.
  Json fresh = cloud_lease;
  fresh["id"] = 302;
  fresh["lease_no"] = "LS-NEW";
  Json stray = fresh;
  stray["id"] = 303;
  stray["warehouse_id"] = 8;
  // Only fresh is inserted; stray, under unpaired warehouse 8, is skipped.
  EXPECT_EQ(merge_wh_leases(db(), Json::array({fresh, stray})), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM wh_lease"), 2);
}

// A device's location maps through the location pairs. An unpaired location gives 0, and the
// device is still taken.
TEST_F(WarehouseRecordPull, DevicesTakeTheirPairedLocationOrNone) {
  EXPECT_EQ(merge_wh_locations(db(), Json::array({location(101, 7, 0, 0, "冷库")})), 1);
  Json device = {{"id", 401},       {"warehouse_id", 7},   {"location_id", 101},      {"name", "探头1"},
                 {"provider", "x"}, {"api_key_ref", "k1"}, {"pull_interval_sec", 60}, {"status", 1}};
  Json loose = device;
  loose["id"] = 402;
  loose["name"] = "探头2";
  loose["location_id"] = 555;
  EXPECT_EQ(merge_wh_temp_devices(db(), Json::array({device, loose})), 2);
  EXPECT_EQ(text("SELECT location_id || '|' || pull_interval_sec || '|' || warehouse_id FROM wh_temp_device "
                 "WHERE id = ?",
                 {local_of("wh_temp_device", 401)}),
            std::to_string(local_of("wh_location", 101)) + "|60|" + std::to_string(wh_));
  EXPECT_EQ(count("SELECT location_id FROM wh_temp_device WHERE id = ?", {local_of("wh_temp_device", 402)}), 0);
}

// For each table, the pull must find the other process's pair once it holds the writer, and update
// that row instead of inserting a second.
TEST_F(WarehouseRecordPull, APullOfAnotherProcessAtOnceTakesARowOnce) {
  sign_in_owner();
  const std::string token = cloud::loadSessionLocal();
  const PullRequest req{token, "general"};
  struct Case {
    const char* table;
    // The pull under test for this table; it returns the number of rows taken over.
    Result<int> (*pull)(db::Queryer&, const PullRequest&);
    Json row;            // the cloud row
    const char* insert;  // the row the other process's pull adds for it
    db::Params values;
  };
  const Case cases[] = {
      {"warehouse",
       pullWarehousesMapped,
       warehouse(8, "云仓"),
       "INSERT INTO warehouse (name, is_default) VALUES (?, 0)",
       {"云仓"}},
      {"wh_location",
       pullWhLocationsMapped,
       location(101, 7, 0, 0, "冷藏区"),
       "INSERT INTO wh_location (warehouse_id, parent_id, name, path, level) VALUES (?, 0, ?, '', 0)",
       {wh_, "冷藏区"}},
      {"wh_temp_device",
       pullWhTempDevicesMapped,
       {{"id", 401}, {"warehouse_id", 7}, {"name", "探头1"}},
       "INSERT INTO wh_temp_device (warehouse_id, name) VALUES (?, ?)",
       {wh_, "探头1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    const std::int64_t cloud_id = c.row.at("id").get<std::int64_t>();
    cloud_.set_master_rows(c.table, Json::array({c.row}));
    // The book's writer is held while a pull starts; the row another
    // process's pull adds and pairs under it commits only once this pull
    // waits to write.
    Result<int> pulled = 0;
    std::int64_t added = 0;
    auto other = testing::while_writer_held(
        db(),
        [&](db::Tx& tx) -> Status {
          auto inserted = tx.Exec(c.insert, c.values);
          if (!inserted) return std::unexpected(inserted.error());
          added = inserted->last_insert_id;
          db::mapRecord(tx, c.table, cloud_id, added);
          return {};
        },
        [&] { pulled = c.pull(db(), req); });
    ASSERT_TRUE(other) << user_text(other.error());
    ASSERT_TRUE(pulled) << user_text(pulled.error());
    EXPECT_EQ(*pulled, 1) << "the row is taken over once";
    EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM ") + c.table + " WHERE name = ?",
                    {c.row.at("name").get<std::string>()}),
              1);
    EXPECT_EQ(local_of(c.table, cloud_id), added);
    cloud_.set_master_rows(c.table, Json::array());
  }
}

// Without a wh_lease table the lease step is left out: no lease request is sent and no lease
// failure appears in the message.
TEST_F(WarehousePull, ABookWithoutLeasesHasNoLeaseStep) {
  sign_in_owner();
  exec("DROP TABLE wh_lease");
  cloud_.script("/api/sync/master/pull", FakeReply::refuse("拉取维护中"));
  Json r = pull();
  EXPECT_EQ(r["message"], "基础数据同步失败：仓库: 拉取维护中；库位: 拉取维护中；温控设备: 拉取维护中");
  for (const auto& t : pulled_tables()) EXPECT_NE(t, "wh_lease");
}

// The lookup answers success when signed out or offline, with flags in data; only a refusal fails
// it.
TEST_F(WarehousePull, LookupAnswersByLoginAndReachability) {
  Json r = lookup("690", "");
  EXPECT_EQ(r["success"], true);
  EXPECT_EQ(r["data"], (Json{{"logged_in", false}}));

  sign_in_owner();
  cloud_.clear_received();
  // An empty barcode and name need no request and give two empty lists.
  r = lookup("", "");
  EXPECT_EQ(r["success"], true);
  EXPECT_EQ(r["data"], (Json{{"logged_in", true}, {"barcode_match", Json::array()}, {"name_match", Json::array()}}));
  EXPECT_TRUE(cloud_.received().empty());

  cloud_.set_master_rows("product", Json::array({{{"id", 1}, {"name", "苹果 汁"}, {"barcode", "690&1"}},
                                                 {{"id", 2}, {"name", "苹果 醋"}, {"barcode", "1"}}}));
  // The barcode "690&1" matches only row 1 and not row 2's "1", while the name "苹果 " matches both
  // names.
  r = lookup("690&1", "苹果 ");
  ASSERT_EQ(r["success"], true) << r["message"];
  EXPECT_EQ(r["message"], "");
  EXPECT_EQ(r["data"]["barcode_match"].size(), 1u);
  EXPECT_EQ(r["data"]["barcode_match"][0]["id"], 1);
  EXPECT_EQ(r["data"]["name_match"].size(), 2u);

  cloud_.script("/api/sync/master/lookup", FakeReply::broken());
  r = lookup("690", "");
  EXPECT_EQ(r["success"], true);
  // A broken connection answers success with offline set.
  EXPECT_EQ(r["data"], (Json{{"logged_in", true}, {"offline", true}}));

  cloud_.script("/api/sync/master/lookup", FakeReply::refuse("查询过于频繁"));
  r = lookup("690", "");
  EXPECT_EQ(r["success"], false);
  EXPECT_EQ(r["message"], "查询过于频繁");
}

// Versions need sign-in, and the service's data is passed on, here a count of two product rows. On
// a broken connection the network text gets a 网络连接失败 prefix.
TEST_F(WarehousePull, VersionsPassTheServiceDataThrough) {
  EXPECT_EQ(versions()["message"], "请先登录账号");
  sign_in_owner();
  cloud_.set_master_rows("product", Json::array({{{"id", 1}}, {{"id", 2}}}));
  Json r = versions();
  ASSERT_EQ(r["success"], true) << r["message"];
  EXPECT_EQ(r["data"]["product"], 2);
  cloud_.script("/api/sync/master/versions", FakeReply::broken());
  EXPECT_EQ(versions()["message"], "网络连接失败: 网络连接失败，请检查网络");
}

}  // namespace
}  // namespace orlu::sync
