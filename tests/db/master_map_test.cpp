// The id map: a cloud id pairs with one local row, keeps its first time, and
// the lookups in both directions.
#include "db/master_map.h"

#include <gtest/gtest.h>

#include "db/master_tombstone.h"
#include "support/book_fixture.h"

namespace orlu::db {
namespace {

// Fixture with an open book database; exec and scalar run SQL on db(), and exec on an INSERT is
// used below as the new row's id.
class MasterMap : public orlu::testing::OpenBookTest {};

// Both tables are dropped first, so ensureMasterMap has to create master_map from nothing, and a
// second call must leave it as it is.
TEST_F(MasterMap, PairsAndLookups) {
  exec("DROP TABLE master_map");
  exec("DROP TABLE master_tombstone");
  ensureMasterMap(db());
  ensureMasterMap(db());  // again: nothing changes

  EXPECT_FALSE(mapGetLocal(db(), "product", 9));
  mapRecord(db(), "product", 9, 3);
  // The stored time is pushed back so that any rewrite of the pair by a later record would show as
  // a changed synced_at.
  exec("UPDATE master_map SET synced_at='2020-01-01 00:00:00'");
  // Pairs are keyed by table and cloud id, so this moves cloud id 9 from local row 3 to row 4 in
  // place rather than adding a row.
  mapRecord(db(), "product", 9, 4);  // the same cloud id, another local row
  // Two cloud ids now point at local row 4, so the reverse lookup below may answer either of them.
  mapRecord(db(), "product", 10, 4);
  mapRecord(db(), "product_brand", 9, 5);

  EXPECT_EQ(mapGetLocal(db(), "product", 9), 4);
  EXPECT_EQ(mapGetLocal(db(), "product_brand", 9), 5);
  EXPECT_EQ(scalar("SELECT synced_at FROM master_map WHERE table_name='product' AND cloud_id=9").as_text(),
            "2020-01-01 00:00:00")
      << "the first time stays";
  // Three pairs: product/9, product/10 and product_brand/9; the second record of product/9 added
  // no row.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM master_map").as_int(), 3);
  auto cloud = mapLocalToCloud(db(), "product", 4);
  ASSERT_TRUE(cloud);
  EXPECT_TRUE(*cloud == 9 || *cloud == 10);
  // Local row 3 has no pair any more once cloud id 9 moved to row 4.
  EXPECT_FALSE(mapLocalToCloud(db(), "product", 3));
  EXPECT_FALSE(mapLocalToCloud(db(), "product_unit", 4));
}

// Products A, B and C are mapped with deleted_at set, empty and NULL, and only A counts as binned;
// D is binned but has no cloud id, so nothing can be reported for it.
TEST_F(MasterMap, TombstonesToReport) {
  mapRecord(db(), "product", 21, exec("INSERT INTO product (code, name, deleted_at) VALUES ('A', '甲', '2024-01-01')"));
  mapRecord(db(), "product", 22, exec("INSERT INTO product (code, name, deleted_at) VALUES ('B', '乙', '')"));
  mapRecord(db(), "product", 23, exec("INSERT INTO product (code, name, deleted_at) VALUES ('C', '丙', NULL)"));
  exec("INSERT INTO product (code, name, deleted_at) VALUES ('D', '丁', '2024-01-01')");  // no cloud id
  exec("INSERT INTO master_tombstone (table_name, cloud_id) VALUES ('product_unit', 31), ('pay_method', 32)");

  auto all = collectTombstones(db());
  // Stored tombstones come first in insertion order, then the binned mapped products.
  const std::vector<pushTombstone> expected = {{"product_unit", 31}, {"pay_method", 32}, {"product", 21}};
  EXPECT_EQ(all, expected);

  // Forgetting removes the stored pay_method tombstone, but product/21 is still reported
  // afterwards because its product row is still binned.
  forget_reported_tombstones(db(), std::vector<pushTombstone>{{"pay_method", 32}, {"product", 21}});
  const std::vector<pushTombstone> left = {{"product_unit", 31}, {"product", 21}};
  EXPECT_EQ(collectTombstones(db()), left) << "a binned product is reported for as long as it stays binned";
}

}  // namespace
}  // namespace orlu::db
