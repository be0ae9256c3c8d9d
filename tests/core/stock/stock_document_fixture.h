#pragma once
// Helpers shared by the tests of stock documents (stocktakes, transfers):
// stock received through purchases, a snapshot of all a save may write, and
// batch hooks that record what they see and fail on demand.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "core/documents/document_hooks.h"
#include "core/orders/purchase_orders.h"
#include "db/records.h"
#include "support/order_fixture.h"
#include "support/typed_result.h"

namespace orlu::testing {

class StockDocumentTest : public OrderBookTest {
 protected:
  // Stock received at a warehouse through an approved purchase, so that the
  // journal explains its cost.
  void receive_at(std::int64_t product_id, std::int64_t warehouse_id, double quantity, double price) {
    auto order = purchase_order(warehouse_id, {purchase_line(product_id, quantity, price)});
    const std::int64_t id = saved_id(core::save_purchase_order(db(), order));
    ASSERT_TRUE(succeeded(core::approve_purchase_order(db(), id)));
  }

  // Everything a save or deletion of a document kept in `head` and `lines`
  // may write, to compare before and after.
  std::string snapshot_of(const std::string& head, const std::string& lines) {
    std::string text;
    for (const std::string& sql :
         {std::string("SELECT product_id, warehouse_id, quantity, cost_price FROM stock ORDER BY 1, 2"),
          std::string("SELECT * FROM stock_log ORDER BY id"), "SELECT * FROM " + head + " ORDER BY id",
          "SELECT * FROM " + lines + " ORDER BY id", std::string("SELECT * FROM order_item_batch ORDER BY id"),
          std::string("SELECT * FROM stock_batch ORDER BY id"),
          std::string("SELECT * FROM stock_batch_log ORDER BY id")}) {
      auto rows = db().Query(sql);
      EXPECT_TRUE(rows) << sql;
      if (!rows) continue;
      for (const auto& r : *rows) text += to_text(db::row_json(r)) + "\n";
      text += "--\n";
    }
    return text;
  }
};

// Batch hooks that record what they see inside a save and fail on demand.
class BatchHookRecorder {
 protected:
  using ApplyHook = std::function<Status(db::Queryer&, std::int64_t)> core::BatchHooks::*;

  // `count_lines_sql` counts a document's lines by its id, `biz_type` names its
  // journal rows, `apply` is the hook its approval calls and `apply_failure`
  // the message that hook fails with.
  core::BatchHooks record(std::string count_lines_sql, std::string biz_type, ApplyHook apply,
                          std::string apply_failure) {
    core::BatchHooks h;
    h.SaveOrderAllocations = [this, count_lines_sql](db::Queryer& q, std::string_view type, std::int64_t id,
                                                     const std::vector<core::OrderAllocation>& list) -> Status {
      auto lines = q.QueryRow(count_lines_sql, {id});
      calls.push_back("save " + std::string(type) + " lines=" + std::to_string((*lines)->get_int(0)) +
                      " batches=" + std::to_string(list.size()));
      if (fail_save) return fail("分配坏了");
      return {};
    };
    h.*apply = [this, biz_type, apply_failure](db::Queryer& q, std::int64_t id) -> Status {
      auto journal = q.QueryRow("SELECT COUNT(*) FROM stock_log WHERE biz_type = ? AND biz_id = ?", {biz_type, id});
      calls.push_back("apply journal=" + std::to_string((*journal)->get_int(0)));
      if (fail_apply) return fail(apply_failure);
      return {};
    };
    h.Reverse = [this](db::Queryer& q, std::string_view type, std::int64_t id) -> Status {
      auto journal = q.QueryRow("SELECT COUNT(*) FROM stock_log WHERE biz_type = ? AND biz_id = ?", {type, id});
      calls.push_back("reverse " + std::string(type) + " journal=" + std::to_string((*journal)->get_int(0)));
      if (fail_reverse) return fail("批次坏了");
      return {};
    };
    return h;
  }

  std::vector<std::string> calls;
  bool fail_save = false;
  bool fail_apply = false;
  bool fail_reverse = false;
};

}  // namespace orlu::testing
