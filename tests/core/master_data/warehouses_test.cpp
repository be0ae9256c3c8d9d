// Warehouses: the one default, the first warehouse of a book, and the
// deletion guards.
#include "core/master_data/warehouses.h"

#include <gtest/gtest.h>

#include "support/master_data_fixture.h"

namespace orlu::core {
namespace {

class Warehouses : public orlu::testing::MasterDataTest {
 protected:
  // save wraps one warehouse object in the argument array; add expects an insert and returns its
  // id.
  Json save(Json w) { return call("PsiSaveWarehouse", Json::array({std::move(w)})); }
  std::int64_t add(const std::string& name, int is_default = 0) {
    Json r = save({{"name", name}, {"is_default", is_default}});
    EXPECT_EQ(r["message"], "添加成功");
    return r["data"]["id"];
  }
  // Only is_default exactly 1 counts, so the value 2 stored below is not reported.
  std::vector<std::int64_t> defaults() {
    std::vector<std::int64_t> ids;
    Json list = call("PsiListWarehouses")["data"];
    for (const auto& w : list) {
      if (w["is_default"] == 1) ids.push_back(w["id"]);
    }
    return ids;
  }
};

TEST_F(Warehouses, OneDefaultAtATime) {
  const std::int64_t a = 1;  // the book's "默认仓库"
  std::int64_t b = add("B");
  EXPECT_EQ(defaults(), std::vector<std::int64_t>{a});
  // Making B the default clears A's flag, and the listing puts the default first.
  EXPECT_EQ(save({{"id", b}, {"name", "B"}, {"is_default", 1}, {"status", 1}})["message"], "保存成功");
  EXPECT_EQ(defaults(), std::vector<std::int64_t>{b});
  EXPECT_EQ(call("PsiListWarehouses")["data"][0]["id"], b) << "the default first";

  std::int64_t c = add("C", 1);  // a new default clears the others before its insert
  EXPECT_EQ(defaults(), std::vector<std::int64_t>{c});
  add("D", 2);  // stored as sent, clears nothing
  EXPECT_EQ(scalar("SELECT is_default FROM warehouse WHERE name='D'"), 2);
  EXPECT_EQ(defaults(), std::vector<std::int64_t>{c});

  save({{"id", c}, {"name", "C"}, {"is_default", 0}, {"status", 1}});
  EXPECT_TRUE(defaults().empty()) << "a book may be left without a default";
}

TEST_F(Warehouses, FirstWarehouseAndStatus) {
  exec("DELETE FROM warehouse");
  // With no warehouse left, the first one is made default and active although 0 was sent for both.
  Json first = save({{"name", "首个"}, {"is_default", 0}, {"status", 0}});
  EXPECT_EQ(first["data"]["is_default"], 1);
  EXPECT_EQ(first["data"]["status"], 1) << "a new warehouse is stored active";
  EXPECT_EQ(defaults(), std::vector<std::int64_t>{first["data"]["id"]});
  std::int64_t second = add("第二");
  EXPECT_EQ(scalar("SELECT is_default FROM warehouse WHERE id=?", {second}), 0);
  // An update, unlike an insert, stores the status sent, so this warehouse becomes disabled.
  save({{"id", second}, {"name", "第二"}, {"status", 0}});
  EXPECT_EQ(scalar("SELECT status FROM warehouse WHERE id=?", {second}), 0);
  EXPECT_EQ(call("PsiListWarehouses")["data"].size(), 2u) << "disabled ones are listed";
  EXPECT_EQ(save({{"name", ""}})["message"], "仓库名称不能为空");
}

TEST_F(Warehouses, AFailedSaveKeepsTheDefault) {
  // The trigger aborts every insert, and its text comes back in the save's message.
  exec("CREATE TRIGGER no_insert BEFORE INSERT ON warehouse BEGIN SELECT RAISE(ABORT, '写不进'); END");
  Json r = save({{"name", "新默认"}, {"is_default", 1}});
  EXPECT_EQ(r["message"], "数据库操作失败: 写不进");
  // Warehouse 1 keeps its default, so the clearing that precedes the insert did not outlast the
  // failed insert.
  EXPECT_EQ(defaults(), std::vector<std::int64_t>{1});
}

TEST_F(Warehouses, DeletionGuards) {
  std::int64_t w = add("待删");
  std::int64_t p = add_product("P0001", 0, 0);
  struct Guard {
    std::string setup;
    std::string undo;
    const char* message;
  };
  const std::string id = std::to_string(w);
  // Each guard sets up one reference to the warehouse and then undoes it, so every refusal is
  // checked on its own.
  const Guard guards[] = {
      {"UPDATE stock SET quantity=0.5 WHERE warehouse_id=" + id, "UPDATE stock SET quantity=0 WHERE warehouse_id=" + id,
       "该仓库存在有库存的商品，无法删除"},
      {"INSERT INTO purchase_order (order_no, order_date, warehouse_id) VALUES ('PO1', '2026-01-01', " + id + ")",
       "DELETE FROM purchase_order", "该仓库已有关联采购单，无法删除"},
      {"INSERT INTO sales_order (order_no, order_date, warehouse_id, audit_status) VALUES ('SO1', '2026-01-01', " + id +
           ", 0)",
       "DELETE FROM sales_order", "该仓库已有关联销售单，无法删除"},
      {"INSERT INTO stock_adjust (order_no, adjust_date, warehouse_id) VALUES ('PD1', '2026-01-01', " + id + ")",
       "DELETE FROM stock_adjust", "该仓库已有关联盘点单，无法删除"},
      {"INSERT INTO stock_transfer (order_no, transfer_date, from_warehouse_id, to_warehouse_id) "
       "VALUES ('DB1', '2026-01-01', 1, " +
           id + ")",
       "DELETE FROM stock_transfer", "该仓库已有关联调拨单，无法删除"},
  };
  // A stock row at quantity 0 does not block deletion; the first guard raises it to 0.5.
  exec("INSERT INTO stock (product_id, warehouse_id, quantity) VALUES (?, ?, 0)", {p, w});
  for (const auto& g : guards) {
    exec(g.setup);
    EXPECT_EQ(call("PsiDeleteWarehouse", {w})["message"], g.message);
    exec(g.undo);
  }
  // The default warehouse is refused whatever it is referenced by.
  EXPECT_EQ(call("PsiDeleteWarehouse", {1})["message"], "默认仓库不能删除，请先指定其它仓库为默认");
  EXPECT_EQ(call("PsiDeleteWarehouse", {w})["message"], "已删除");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM stock WHERE warehouse_id=?", {w}), 0) << "its zero stock rows went with it";
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM warehouse WHERE id=?", {w}), 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM master_tombstone"), 0);
}

}  // namespace
}  // namespace orlu::core
