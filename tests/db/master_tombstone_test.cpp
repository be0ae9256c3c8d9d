// Deleting a category, unit, brand or pay method that synchronisation has
// mapped to a cloud id leaves one tombstone; an unmapped one leaves none.
#include "db/master_tombstone.h"

#include <gtest/gtest.h>

#include "support/master_data_fixture.h"

namespace orlu::db {
namespace {

// Fixture over the master-data bindings: call runs a named operation with JSON arguments and
// returns its answer, and map_to_cloud writes a pair into master_map.
class Tombstones : public orlu::testing::MasterDataTest {
 protected:
  // Saves one active record through the given save operation, expects the add-success message, and
  // returns the new local id read from data.id.
  std::int64_t save(const std::string& op, const std::string& name) {
    Json r = call(op, Json::array({{{"name", name}, {"status", 1}}}));
    EXPECT_EQ(r["message"], "添加成功") << op;
    return r["data"]["id"].get<std::int64_t>();
  }
  std::int64_t tombstones(const std::string& table) {
    return scalar("SELECT COUNT(*) FROM master_tombstone WHERE table_name=?", {table});
  }
};

// One kind of master data: its table and the names of its save and delete operations.
struct Kind {
  const char* table;
  const char* save;
  const char* remove;
};
const Kind kKinds[] = {
    {"product_category", "PsiSaveCategory", "PsiDeleteCategory"},
    {"product_unit", "PsiSaveUnit", "PsiDeleteUnit"},
    {"product_brand", "PsiSaveBrand", "PsiDeleteBrand"},
    {"pay_method", "PsiSavePayMethod", "PsiDeletePayMethod"},
};

// For each kind there are three records: one mapped to a fresh cloud id, one whose pair is only in
// another table, and one mapped to cloud id 0; only deleting the first leaves a tombstone.
TEST_F(Tombstones, OnlyMappedRowsLeaveOne) {
  // Incremented before each use, so the four kinds get cloud ids 7001 to 7004, one tombstone each,
  // and 4 in total at the end.
  std::int64_t cloud_id = 7000;
  for (const auto& kind : kKinds) {
    SCOPED_TRACE(kind.table);
    std::int64_t mapped = save(kind.save, "甲");
    std::int64_t unmapped = save(kind.save, "乙");
    std::int64_t zero = save(kind.save, "丙");
    map_to_cloud(kind.table, mapped, ++cloud_id);
    // A pair with cloud id 0 counts as no pair.
    map_to_cloud(kind.table, zero, 0);
    // A pair of another table with the same local id does not count.
    map_to_cloud(std::string(kind.table) == "pay_method" ? "product_unit" : "pay_method", unmapped, cloud_id + 100);

    EXPECT_EQ(call(kind.remove, {unmapped})["message"], "已删除");
    EXPECT_EQ(call(kind.remove, {zero})["message"], "已删除");
    // The unmapped row's pair belongs to another table and the zero row's pair has cloud id 0, so
    // neither delete has written anything.
    EXPECT_EQ(tombstones(kind.table), 0);
    EXPECT_EQ(call(kind.remove, {mapped})["message"], "已删除");
    EXPECT_EQ(tombstones(kind.table), 1);
    // The tombstone carries the cloud id from the pair, which is the value cloud_id holds in this
    // round.
    EXPECT_EQ(scalar("SELECT cloud_id FROM master_tombstone WHERE table_name=?", {kind.table}), cloud_id);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM master_map WHERE table_name=? AND local_id=?", {kind.table, mapped}), 1)
        << "the id pair stays";
  }
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM master_tombstone"), 4);
}

// A delete that the brand's product check refuses, or one that a trigger aborts, must leave no
// tombstone for its table.
TEST_F(Tombstones, RefusedOrFailedDeletionsLeaveNone) {
  std::int64_t brand = save("PsiSaveBrand", "品牌");
  map_to_cloud("product_brand", brand, 41);
  // The product refers to the brand, so the brand delete is refused with the in-use message.
  add_product("P0001", 0, brand);
  EXPECT_EQ(call("PsiDeleteBrand", {brand})["message"], "该品牌下有商品，无法删除");
  EXPECT_EQ(tombstones("product_brand"), 0);

  std::int64_t unit = save("PsiSaveUnit", "箱子");
  map_to_cloud("product_unit", unit, 42);
  // The trigger makes the SQL delete itself fail, so the tombstone written with it has to be
  // undone along with it.
  exec("CREATE TRIGGER no_unit_delete BEFORE DELETE ON product_unit BEGIN SELECT RAISE(ABORT, '删不掉'); END");
  Json r = call("PsiDeleteUnit", {unit});
  EXPECT_FALSE(r["success"]);
  EXPECT_EQ(r["message"], "数据库操作失败: 删不掉");
  EXPECT_EQ(tombstones("product_unit"), 0) << "the tombstone goes with the failed deletion";
  // The unit row is still there, so the delete was rolled back as a whole and not applied in part.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM product_unit WHERE id=?", {unit}), 1);
}

// recordMasterTombstone creates master_tombstone when it is missing, and a second record for the
// same row keeps one tombstone with its first deleted_at.
TEST_F(Tombstones, ExistingTombstoneKeepsItsTimeAndMissingTableIsCreated) {
  exec("DROP TABLE master_tombstone");
  map_to_cloud("pay_method", 500, 77);
  // A second pair in the same table, which recording local id 500 must not pick up.
  map_to_cloud("pay_method", 501, 77 + 1);
  recordMasterTombstone(db(), "pay_method", 500);
  EXPECT_EQ(tombstones("pay_method"), 1);
  // The time is pushed back so that a rewrite of deleted_at by the second call would be visible.
  exec("UPDATE master_tombstone SET deleted_at='2020-01-01 00:00:00'");
  recordMasterTombstone(db(), "pay_method", 500);
  EXPECT_EQ(tombstones("pay_method"), 1);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM master_tombstone WHERE deleted_at='2020-01-01 00:00:00'"), 1);
}

}  // namespace
}  // namespace orlu::db
