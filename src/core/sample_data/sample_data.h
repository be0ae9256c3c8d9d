#pragma once
// Sample data for trying the program: a small shop selling drinks, snacks,
// household goods and stationery, with two warehouses, four categories,
// sixteen products, six customers, five suppliers, six purchase orders and
// twelve sales orders, all approved, with their stock movements and payments.
// Dates are local dates counted back from the process clock.
#include <cstdint>
#include <string>

#include "base/error.h"
#include "base/json.h"
#include "db/queryer.h"

namespace orlu::core {

// What a generation wrote.
struct tdStats {
  std::int64_t products = 0;
  std::int64_t customers = 0;
  std::int64_t suppliers = 0;
  std::int64_t purchase_orders = 0;
  std::int64_t sales_orders = 0;
};
ORLU_JSON_FIELDS(tdStats, products, customers, suppliers, purchase_orders, sales_orders)

// Writes the whole sample through the caller's transaction. Every statement
// counts: the first failure is answered (behind the fixed prefix of what was
// being written) and the caller rolls back.
[[nodiscard]] Result<tdStats> psiInsertTestData(db::Queryer& tx);

// Puts the sample into the open book in one transaction, first wiping its
// business data (orders, stocktakes, transfers, payments, stock, products,
// partners and categories) when `wipe_first` is set. The wiped tables keep
// their id sequences, so nothing left elsewhere can point at a new row.
// What it wrote; failures: "请先打开账套", the open book's error, "当前账套已有
// <count> 个商品，请勾选「先清空再生成」或先手动清理" (without `wipe_first`),
// "清空 <table> 失败: <the database's message>", or the failure of the
// sample; a failure changes nothing.
[[nodiscard]] Result<tdStats> generate_test_data(bool wipe_first);

// The summary of a generation as the interface shows it, with the counts of
// `stats`: "已生成测试数据：16 个商品 / 6 个客户 / 5 个供应商 / 6 张采购单 / 12 张销售单".
std::string test_data_summary(const tdStats& stats);

}  // namespace orlu::core
