/*
 * Checks how the order records map to JSON. A full sales order read into PsiSalesOrder writes back
 * equal to what was sent. Unset optional lists write as null, while a sent empty list reads as an
 * empty vector and an absent key as no list at all. A purchase order writes a fixed sequence of
 * header keys, with twelve keys for each line.
 */
#include "core/orders/order_records.h"

#include <gtest/gtest.h>

namespace orlu::core {
namespace {

TEST(OrderRecords, SalesOrderKeysAndLists) {
  const Json sent = Json::parse(R"({
    "id": 3, "order_no": "SO20250314001", "customer_id": 4, "customer_name": "甲", "warehouse_id": 1,
    "warehouse_name": "默认仓库", "order_date": "2025-03-14", "total_amount": 12.5, "total_qty": 2,
    "paid_amount": 0, "payment_status": 0, "audit_status": 1, "status": 1, "remark": "r", "operator_id": 9,
    "operator_name": "张三", "vip_member_id": 5, "vip_member_name": "会员", "created_at": "2025-03-14 10:00:00",
    "items": [{"id": 1, "order_id": 3, "product_id": 7, "sku_id": 2, "product_name": "可乐", "product_code": "P0007",
               "unit": "箱", "unit_factor": 12, "quantity": 2, "price": 6.25, "amount": 12.5, "remark": ""}],
    "salesmen": [{"member_id": 9, "member_name": "张三", "share_percent": 100}],
    "batches": [{"item_id": 1, "product_id": 7, "batch_no": "B1", "prod_date": "2025-01-01",
                 "expire_date": "2026-01-01", "quantity": 24}]
  })");
  auto order = sent.get<PsiSalesOrder>();
  EXPECT_EQ(Json(order), sent);  // every key, in this order

  // A list header carries null lists; absent keys read as none.
  PsiSalesOrder header;
  const Json out = header;
  EXPECT_TRUE(out["items"].is_null());
  EXPECT_TRUE(out["salesmen"].is_null());
  // An empty array and a missing key stay apart after reading: items holds an empty vector, while
  // batches holds nothing.
  auto back = Json::parse(R"({"id": 1, "items": []})").get<PsiSalesOrder>();
  ASSERT_TRUE(back.items.has_value());
  EXPECT_TRUE(back.items->empty());
  EXPECT_FALSE(back.batches.has_value());
}

TEST(OrderRecords, PurchaseOrderKeys) {
  PsiPurchaseOrder order;
  order.items = std::vector<PsiPurchaseOrderItem>(1);
  const Json out = order;
  std::vector<std::string> keys;
  // Keys are gathered in iteration order, so the comparison below holds only if Json keeps them in
  // the order they were written; the expected list is not alphabetical.
  for (const auto& [key, value] : out.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "order_no", "supplier_id", "supplier_name", "warehouse_id",
                                            "warehouse_name", "order_date", "total_amount", "total_qty", "paid_amount",
                                            "payment_status", "audit_status", "status", "remark", "operator_id",
                                            "operator_name", "created_at", "items", "batches"}));
  EXPECT_EQ(out["items"][0].size(), 12u);
  EXPECT_EQ(out["items"][0]["sku_id"], 0);
}

}  // namespace
}  // namespace orlu::core
