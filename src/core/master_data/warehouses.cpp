/*
 * Reads, saves and deletes warehouses. A save runs in one transaction that clears other defaults
 * when this one is marked default, writes the row, and makes a lone first warehouse the default.
 * Deletion hands delete_master_row an ordered list of refusal checks, then removes the warehouse's
 * zero-quantity stock rows and finally the warehouse itself.
 */
#include "core/master_data/warehouses.h"

#include "core/master_data/master_data.h"

namespace orlu::core {

Result<std::vector<PsiWarehouse>> list_warehouses(db::Database& db) {
  return db::read_rows(
      db, "SELECT id, name, address, manager, remark, is_default, status FROM warehouse ORDER BY is_default DESC, id",
      [](const db::Row& row) {
        // The positional fields must follow the SELECT's column order and PsiWarehouse's member
        // order.
        return PsiWarehouse{row.get_int(0),  row.get_text(1), row.get_text(2), row.get_text(3),
                            row.get_text(4), row.get_int(5),  row.get_int(6)};
      });
}

Result<Saved<PsiWarehouse>> save_warehouse(db::Database& db, const PsiWarehouse& warehouse) {
  if (warehouse.name.empty()) return fail(ErrorKind::invalid_input, "仓库名称不能为空");
  PsiWarehouse saved = warehouse;
  // For a new warehouse, status 0 is read as unset and stored as active. An existing one sent with
  // 0 is saved disabled.
  if (saved.id == 0 && saved.status == 0) saved.status = 1;
  auto written = in_transaction(db, [&](db::Tx& tx) -> Status {
    if (saved.is_default == 1) {
      // For a new warehouse the id is still 0 here, so every row with a nonzero id loses the flag.
      ORLU_RETURN_IF_ERROR(run(tx, "UPDATE warehouse SET is_default=0 WHERE id<>?", {saved.id}));
    }
    // The update path returns here, so the first-warehouse default rule applies only to inserts.
    if (saved.id != 0) {
      return run(tx, "UPDATE warehouse SET name=?, address=?, manager=?, remark=?, is_default=?, status=? WHERE id=?",
                 {saved.name, saved.address, saved.manager, saved.remark, saved.is_default, saved.status, saved.id});
    }
    auto inserted =
        tx.Exec("INSERT INTO warehouse (name, address, manager, remark, is_default, status) VALUES (?, ?, ?, ?, ?, ?)",
                {saved.name, saved.address, saved.manager, saved.remark, saved.is_default, saved.status});
    if (!inserted) return std::unexpected(inserted.error());
    saved.id = inserted->last_insert_id;
    auto count = query_int(tx, "SELECT COUNT(*) FROM warehouse");
    if (!count) return std::unexpected(count.error());
    // The count is taken after the insert. For example, an empty table plus this insert gives 1,
    // so the row becomes the default even when it was sent with is_default 0.
    if (*count == 1) {
      ORLU_RETURN_IF_ERROR(run(tx, "UPDATE warehouse SET is_default=1 WHERE id=?", {saved.id}));
      saved.is_default = 1;
    }
    return {};
  });
  if (!written) return std::unexpected(written.error());
  // The created flag comes from the caller's id, because saved.id has been filled by the insert.
  return Saved<PsiWarehouse>{saved, warehouse.id == 0};
}

Result<Committed> delete_warehouse(db::Database& db, std::int64_t id) {
  // Checks run in order and the first hit answers. Only the default-warehouse check carries
  // ErrorKind::refused explicitly. Stock rows with quantity 0 do not block deletion and are
  // deleted before the warehouse row.
  return delete_master_row(
      db, id,
      {{"SELECT 1 FROM warehouse WHERE id=?1 AND is_default=1", "默认仓库不能删除，请先指定其它仓库为默认",
        ErrorKind::refused},
       {"SELECT 1 FROM stock WHERE warehouse_id=?1 AND COALESCE(quantity, 0)<>0 LIMIT 1",
        "该仓库存在有库存的商品，无法删除"},
       {"SELECT 1 FROM purchase_order WHERE warehouse_id=?1 LIMIT 1", "该仓库已有关联采购单，无法删除"},
       {"SELECT 1 FROM sales_order WHERE warehouse_id=?1 LIMIT 1", "该仓库已有关联销售单，无法删除"},
       {"SELECT 1 FROM stock_adjust WHERE warehouse_id=?1 LIMIT 1", "该仓库已有关联盘点单，无法删除"},
       {"SELECT 1 FROM stock_transfer WHERE from_warehouse_id=?1 OR to_warehouse_id=?1 LIMIT 1",
        "该仓库已有关联调拨单，无法删除"}},
      {"warehouse"},
      {"DELETE FROM stock WHERE warehouse_id=?1 AND COALESCE(quantity, 0)=0", "DELETE FROM warehouse WHERE id=?1"});
}

}  // namespace orlu::core
