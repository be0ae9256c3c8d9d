// The merge of the service's master data into the open book: small tables
// (the cloud wins), deletions, and products (only newer copies, unique codes).
#include "sync/master_pull.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "cloud/session.h"
#include "db/master_map.h"
#include "db/tx_helpers.h"
#include "support/book_cloud_fixture.h"
#include "support/held_writer.h"

namespace orlu::sync {
namespace {

// Calls the merge functions directly, or a whole pull against the cloud fake.
class MasterPull : public testing::OpenBookCloudTest {
 protected:
  std::int64_t count(const std::string& sql, const db::Params& params = {}) { return scalar(sql, params).as_int(); }
  std::string text(const std::string& sql, const db::Params& params = {}) { return scalar(sql, params).as_text(); }
  // Records that a local row is paired with a cloud id, as an earlier pull would have.
  void map(const std::string& table, std::int64_t local_id, std::int64_t cloud_id) {
    exec("INSERT INTO master_map (table_name, cloud_id, local_id) VALUES (?, ?, ?)", {table, cloud_id, local_id});
  }
  std::int64_t local_of(const std::string& table, std::int64_t cloud_id) {
    return count("SELECT local_id FROM master_map WHERE table_name=? AND cloud_id=?", {table, cloud_id});
  }
  // Pulls with the session token stored at sign-in and returns the count the pull reports.
  int pull() {
    std::string token = cloud::loadSessionLocal();
    return pullMasterMapped(db(), {token, "general"});
  }
};

TEST_F(MasterPull, SmallTablesFollowTheCloud) {
  sign_in_owner();
  // A child listed before its parent.
  cloud_.set_master_rows("product_category", Json::parse(R"([
      {"id": 11, "name": " 子类 ", "parent_id": 10, "sort_order": 2},
      {"id": 10, "name": "父类", "parent_id": 0},
      {"id": 12, "name": ""}, {"id": 0, "name": "无号"}])"));
  // A brand paired with cloud 20 and used by a live product, which the cloud then marks deleted.
  std::int64_t old_brand = exec("INSERT INTO product_brand (name) VALUES ('旧牌')");
  map("product_brand", old_brand, 20);
  std::int64_t user =
      exec("INSERT INTO product (code, name, brand_id, unit) VALUES ('P1', '用牌', ?, '箱')", {old_brand});
  cloud_.set_master_rows("product_brand", Json::parse(R"([{"id": 20, "name": "旧牌", "deleted_at": "2024-01-01"}])"));
  // A unit paired with cloud 30, which the cloud marks deleted with a padded time. The product
  // names its unit only as text, so the unit row goes at once.
  std::int64_t box = exec("INSERT INTO product_unit (name) VALUES ('箱')");
  map("product_unit", box, 30);
  cloud_.set_master_rows("product_unit", Json::parse(R"([{"id": 30, "name": "箱", "deleted_at": " 2024-01-01 "}])"));
  // The cloud's pay method code matches this local one once it is trimmed.
  std::int64_t card = exec("INSERT INTO pay_method (code, name, status) VALUES ('card9', '银行卡', 1)");
  cloud_.set_master_rows("pay_method", Json::parse(R"([{"id": 40, "name": "刷卡", "code": " card9 "}])"));

  // Category 12 (empty name) and the row with id 0 are skipped. The brand and the unit add
  // nothing, so the count is 3.
  EXPECT_EQ(pull(), 3) << "two categories inserted, the pay method matched by code";
  std::int64_t parent = local_of("product_category", 10);
  std::int64_t child = local_of("product_category", 11);
  ASSERT_GT(parent, 0);
  // The child listed first still ends up under its parent's local id.
  EXPECT_EQ(count("SELECT parent_id FROM product_category WHERE id=?", {child}), parent);
  EXPECT_EQ(text("SELECT name FROM product_category WHERE id=?", {child}), "子类");
  EXPECT_EQ(count("SELECT COUNT(*) FROM product_brand WHERE id=?", {old_brand}), 1) << "a live product uses it";
  EXPECT_EQ(count("SELECT COUNT(*) FROM product_unit WHERE id=?", {box}), 0) << "a unit goes at once";
  EXPECT_EQ(local_of("pay_method", 40), card);
  EXPECT_EQ(text("SELECT name FROM pay_method WHERE id=?", {card}), "银行卡") << "a match is only paired";

  // Binning the only product that uses the brand frees it for the next pull's deletion.
  exec("UPDATE product SET deleted_at='2024-02-01' WHERE id=?", {user});
  EXPECT_EQ(pull(), 3) << "two categories and the pay method updated";
  EXPECT_EQ(count("SELECT COUNT(*) FROM product_brand WHERE id=?", {old_brand}), 0) << "free now";
  EXPECT_EQ(text("SELECT name FROM pay_method WHERE id=?", {card}), "刷卡");
  // The cloud row has no status key, so the local status becomes 0.
  EXPECT_EQ(count("SELECT status FROM pay_method WHERE id=?", {card}), 0) << "a missing status is 0";
  // The pairing row outlives the deleted brand.
  EXPECT_EQ(local_of("product_brand", 20), old_brand) << "the pair stays";
}

TEST_F(MasterPull, APullOfAnotherProcessAtOnceTakesASmallTableRowOnce) {
  sign_in_owner();
  struct Case {
    const char* table;
    const char* name;
    const char* insert;  // the row the other process's pull adds for the cloud row
  };
  const Case cases[] = {
      {"product_category", "云类", "INSERT INTO product_category (name, parent_id, sort_order) VALUES (?, 0, 0)"},
      {"product_brand", "云牌", "INSERT INTO product_brand (name, sort_order) VALUES (?, 0)"},
      {"product_unit", "云单位", "INSERT INTO product_unit (name, sort_order) VALUES (?, 0)"},
      {"pay_method", "云付",
       "INSERT INTO pay_method (code, name, sort_order, status, is_cash) VALUES ('', ?, 0, 0, 0)"},
  };
  // Each case uses its own cloud id, 901 to 904.
  std::int64_t cloud_id = 900;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    ++cloud_id;
    cloud_.set_master_rows(c.table, Json::array({{{"id", cloud_id}, {"name", c.name}}}));
    // The book's writer is held while a pull starts; the row another
    // process's pull adds and pairs under it commits only once this pull
    // waits to write.
    int pulled = -1;
    std::int64_t added = 0;
    // While the book's writer is held, the pull starts. The other process's insert and pairing
    // commit only once the pull waits to write, so the pull has to see the pairing rather than
    // insert a second row.
    auto other = testing::while_writer_held(
        db(),
        [&](db::Tx& tx) -> Status {
          auto inserted = tx.Exec(c.insert, {c.name});
          if (!inserted) return std::unexpected(inserted.error());
          added = inserted->last_insert_id;
          db::mapRecord(tx, c.table, cloud_id, added);
          return {};
        },
        [&] { pulled = pull(); });
    ASSERT_TRUE(other) << user_text(other.error());
    // The row is counted once even though this pull did not insert it.
    EXPECT_EQ(pulled, 1) << "the row is taken over once";
    EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM ") + c.table + " WHERE name = ?", {c.name}), 1);
    EXPECT_EQ(local_of(c.table, cloud_id), added);
    // Clears the table's cloud rows so the next case pulls only its own table's row.
    cloud_.set_master_rows(c.table, Json::array());
  }
}

TEST_F(MasterPull, ParentsThatWouldLoopTheTreeAreLeftAlone) {
  std::int64_t a = exec("INSERT INTO product_category (name) VALUES ('甲')");
  std::int64_t b = exec("INSERT INTO product_category (name, parent_id) VALUES ('乙', ?)", {a});
  map("product_category", a, 1);
  map("product_category", b, 2);
  // The cloud moved 甲 under 乙 but still lists 乙 at the top.
  merge_categories(db(), Json::parse(R"([{"id": 1, "name": "甲", "parent_id": 2}, {"id": 2, "name": "乙"}])"));
  EXPECT_EQ(count("SELECT parent_id FROM product_category WHERE id=?", {a}), 0);
  EXPECT_EQ(count("SELECT parent_id FROM product_category WHERE id=?", {b}), a);
}

TEST_F(MasterPull, PairedProductsTakeOnlyNewerCopies) {
  std::int64_t brand = exec("INSERT INTO product_brand (name) VALUES ('本地牌')");
  std::int64_t cat = exec("INSERT INTO product_category (name) VALUES ('本地类')");
  struct Case {
    const char* local_updated_at;
    const char* cloud_updated_at;  // nullptr: no key
    bool applied;
  };
  const Case cases[] = {
      {"2024-05-01T23:59:59", "2024-05-02 10:00:00", true},
      {"2024-05-02 10:00:00", " 2024-05-02T10:00:00Z", false},
      {"2024-05-02 10:00:00", nullptr, false},
      {"2024-05-02 10:00:00", "", false},
      {"2024-05-03 00:00:00", "2024-05-02 10:00:00", false},
      {"", "2024-05-02 10:00:00 ", true},
  };
  Json rows = Json::array();
  std::vector<std::int64_t> ids;
  std::int64_t cloud_id = 100;
  for (const auto& c : cases) {
    std::string code = "K" + std::to_string(++cloud_id);
    ids.push_back(exec(
        "INSERT INTO product (code, name, brand_id, category_id, track_stock, updated_at) VALUES (?, '旧', ?, ?, 1, ?)",
        {code, brand, cat, c.local_updated_at}));
    map("product", ids.back(), cloud_id);
    // The code change, the unpaired brand 999 and the unpaired category 998 test how an applied
    // copy treats fields it cannot take over; the barcode is given as a number.
    Json row = {{"id", cloud_id},     {"name", "新"},        {"code", "改码"},   {"brand_id", 999},
                {"category_id", 998}, {"barcode", 12345678}, {"track_stock", 0}, {"sale_price", 9.5}};
    // A null pointer leaves out the key entirely, which is different from an empty string.
    if (c.cloud_updated_at != nullptr) row["updated_at"] = c.cloud_updated_at;
    rows.push_back(row);
  }
  int applied = 0;
  // Two of the six cases apply: the one whose local time is older, and the one whose local time is
  // empty.
  for (const auto& c : cases) applied += c.applied ? 1 : 0;
  EXPECT_EQ(merge_products(db(), rows), applied);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    auto row = db().QueryRow(
        "SELECT name, code, brand_id, category_id, barcode, track_stock, updated_at FROM product WHERE id=?", {ids[i]});
    ASSERT_TRUE(row && *row);
    const auto& r = **row;
    // Row i was given code K(101 + i) and cloud id 101 + i.
    EXPECT_EQ(r.get_text(1), "K" + std::to_string(101 + i)) << "the code never changes";
    EXPECT_EQ(r.get_int(2), brand) << "an unpaired cloud brand keeps the local one";
    if (cases[i].applied) {
      EXPECT_EQ(r.get_text(0), "新");
      EXPECT_EQ(r.get_int(3), 0) << "an unpaired cloud category is cleared";
      // The numeric barcode is stored as its text.
      EXPECT_EQ(r.get_text(4), "12345678");
      EXPECT_EQ(r.get_int(5), 0);
      EXPECT_EQ(r.get_text(6), "2024-05-02 10:00:00") << "the cloud's text, trimmed";
    } else {
      EXPECT_EQ(r.get_text(0), "旧");
      EXPECT_EQ(r.get_int(3), cat);
      EXPECT_EQ(r.get_text(6), cases[i].local_updated_at);
    }
  }
}

TEST_F(MasterPull, NewCloudProductsGetUniqueCodes) {
  // A binned product keeps its code; a live one with the same code would be paired instead.
  exec("INSERT INTO product (code, name, deleted_at) VALUES ('A100', '甲', '2024-01-01')");
  exec("INSERT INTO product (code, name) VALUES ('A100-1', '乙')");
  // Cloud 204 has this barcode and is paired with this product instead of being inserted.
  std::int64_t by_barcode = exec("INSERT INTO product (code, name, barcode) VALUES ('Z1', '本地', '690123')");
  std::int64_t paired_binned = exec("INSERT INTO product (code, name) VALUES ('Z3', '将删')");
  // Cloud 250 marks this paired product deleted, so it is binned locally.
  map("product", paired_binned, 250);

  struct Case {
    std::int64_t cloud_id;
    const char* row;   // the rest of the cloud row
    const char* code;  // code of the local product paired afterwards
    std::int64_t track_stock;
  };
  // Z3 is the last product inserted, so a cloud product without a code or barcode gets CY followed
  // by its id + 1.
  const std::string cy = "CY" + std::to_string(paired_binned + 1);  // the highest product id + 1
  const Case cases[] = {
      {202, R"("name": "无码", "track_stock": 0)", cy.c_str(), 0},
      {201, R"("name": "新甲", "code": "A100")", "A100-2", 1},
      {203, R"("name": "条码", "barcode": 12345678)", "12345678", 1},
      {204, R"("name": "同条码", "barcode": "690123", "code": "other")", "Z1", 1},
  };
  Json rows = Json::array();
  for (const auto& c : cases) {
    Json row = Json::parse(std::string("{") + c.row + "}");
    row["id"] = c.cloud_id;
    rows.push_back(row);
  }
  rows.push_back({{"id", 250}, {"name", "将删"}, {"deleted_at", "2024-06-01"}});
  // The barcode pairing of 204 is not counted in the 3.
  EXPECT_EQ(merge_products(db(), rows), 3) << "a product paired by barcode does not count";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cloud_id);
    std::int64_t local = local_of("product", c.cloud_id);
    EXPECT_EQ(text("SELECT code FROM product WHERE id=?", {local}), c.code);
    EXPECT_EQ(count("SELECT track_stock FROM product WHERE id=?", {local}), c.track_stock);
  }
  EXPECT_EQ(local_of("product", 204), by_barcode);
  EXPECT_EQ(text("SELECT name FROM product WHERE id=?", {by_barcode}), "本地") << "paired, not changed";
  EXPECT_EQ(text("SELECT barcode FROM product WHERE id=?", {local_of("product", 203)}), "12345678");
  // The product paired with the deleted cloud row now has a deletion time.
  EXPECT_NE(text("SELECT deleted_at FROM product WHERE id=?", {paired_binned}), "");
}

TEST_F(MasterPull, FailedFetchesPullNothing) {
  sign_in_owner();
  // A refused reply, a "data" that is not a list and an HTML page each pull nothing.
  cloud_.script("/api/sync/master/pull", testing::FakeReply::refuse("不行"));
  EXPECT_EQ(pull(), 0);
  cloud_.script("/api/sync/master/pull", testing::FakeReply::ok({{"data", "not a list"}}));
  EXPECT_EQ(pull(), 0);
  cloud_.script("/api/sync/master/pull", testing::FakeReply::html());
  EXPECT_EQ(pull(), 0);
  // None of the failed fetches left a pairing behind.
  EXPECT_EQ(count("SELECT COUNT(*) FROM master_map"), 0);
}

}  // namespace
}  // namespace orlu::sync
