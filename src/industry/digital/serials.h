#pragma once
// The register of serial numbers and IMEIs (`sn_tracking`): the writers that
// every completion of a digital document uses to move a number through its
// states, and the actions that enter numbers in batches, search them and list
// the warranties running out.
//
//   // inside a completion's transaction
//   ORLU_RETURN_IF_ERROR(set_serial_state(tx, line.sn, kSerialAssembled, {.assembly_order_id = id}));
//   ORLU_RETURN_IF_ERROR(sell_serial(tx, order.new_sn, order.customer_id, local_date(now())));
//   ORLU_RETURN_IF_ERROR(take_in_serial(tx, order.old_sn, order.old_product_id, order.old_imei, warehouse));
//
// An empty number changes nothing, nor does a number not in the register,
// except in take_in_serial, which enters it; a failing statement, and a sale
// of a registered number that is not in stock, fail the caller's transaction.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"
#include "db/queryer.h"
#include "industry/action_params.h"
#include "industry/digital/params.h"

namespace orlu::industry::digital {

// The states a number goes through.
inline constexpr const char* kSerialInStock = "in_stock";
inline constexpr const char* kSerialAssembled = "assembled";
inline constexpr const char* kSerialDisassembled = "disassembled";
inline constexpr const char* kSerialTransferredOut = "transferred_out";
inline constexpr const char* kSerialSold = "sold";

// The columns a state change writes besides the state; those left empty keep
// their values.
struct SerialColumns {
  std::optional<std::int64_t> assembly_order_id;
  std::optional<std::int64_t> disassembly_order_id;
  std::optional<std::int64_t> warehouse_id;
  std::optional<std::int64_t> customer_id;
  std::optional<std::string> sale_date;
};

// Sets the state of a registered number, stamps `updated_at` with the local
// time and writes the given columns.
[[nodiscard]] Status set_serial_state(db::Queryer& tx, std::string_view sn, std::string_view state,
                                      const SerialColumns& also = {});

// The page's word for a state ("in_stock" 在库, "sold" 已售, ...); a state
// without a word as stored.
std::string serial_state_label(std::string_view state);

// Hands a registered number out to a customer: state "sold", the customer,
// the sale date as given (a date, or a date and time), and the warranty from
// the sale: `warranty_start` = the sale's date, and, when the number has
// warranty months and no warranty end yet, `warranty_end` = the start plus
// those months (the database's month arithmetic: 2026-01-31 plus one month is
// 2026-03-03). For the items an exchange or a trade-in sells; a repaired
// device collected by its owner keeps its warranty (set_serial_state "sold").
// A registered number that is not in stock is refused with the number and
// the label of its state ("序列号 SN1 当前状态为「已售」，不在库，不能售出")
// and the caller's transaction rolls back; a number the register does not
// know changes nothing and passes.
[[nodiscard]] Status sell_serial(db::Queryer& tx, std::string_view sn, std::int64_t customer_id,
                                 std::string_view sale_date);

// Takes a device into stock: a number not yet registered is entered in state
// "in_stock" with the product, second IMEI and warehouse; a registered one is
// set back to "in_stock" in that warehouse, keeping its product and second
// IMEI. An empty number does nothing.
[[nodiscard]] Status take_in_serial(db::Queryer& tx, std::string_view sn, std::int64_t product_id,
                                    std::string_view imei2, std::int64_t warehouse_id);

// One found number.
struct SNRecord {
  std::int64_t id = 0;
  std::int64_t product_id = 0;
  std::string product_name;
  std::string sn;
  std::string imei2;
  std::string status;
  std::int64_t purchase_order_id = 0;
  std::string purchase_date;
  std::int64_t sales_order_id = 0;
  std::int64_t assembly_order_id = 0;
  std::int64_t disassembly_order_id = 0;
  std::int64_t customer_id = 0;
  std::string customer_name;
  std::string sale_date;
  std::int64_t warranty_months = 0;
  std::string warranty_start;
  std::string warranty_end;
  std::int64_t warehouse_id = 0;
  std::string remark;
  std::string created_at;
};
ORLU_JSON_FIELDS(SNRecord, id, product_id, product_name, sn, imei2, status, purchase_order_id, purchase_date,
                 sales_order_id, assembly_order_id, disassembly_order_id, customer_id, customer_name, sale_date,
                 warranty_months, warranty_start, warranty_end, warehouse_id, remark, created_at)

// One warranty running out.
struct WarrantyRecord {
  std::int64_t id = 0;
  std::string sn;
  std::string imei2;
  std::int64_t product_id = 0;
  std::string product_name;
  std::int64_t customer_id = 0;
  std::string customer_name;
  std::string customer_phone;
  std::string warranty_start;
  std::string warranty_end;
  std::int64_t warranty_months = 0;
  std::string sale_date;
  std::string status;
  std::int64_t days_left = 0;
};
ORLU_JSON_FIELDS(WarrantyRecord, id, sn, imei2, product_id, product_name, customer_id, customer_name, customer_phone,
                 warranty_start, warranty_end, warranty_months, sale_date, status, days_left)

// What a batch entered and what it skipped as already registered.
struct SerialBatch {
  int entered = 0;
  int skipped = 0;
};
// "录入 3 个，重复跳过 1 个".
std::string serial_batch_text(const SerialBatch& batch);

struct SerialBatchParams {
  std::int64_t product_id = 0;
  std::vector<std::string> sn_list;
  std::vector<std::string> imei2_list;
  std::int64_t purchase_order_id = 0;
  std::int64_t warehouse_id = 0;
  std::int64_t warranty_months = 0;
};
ORLU_ACTION_PARAMS(SerialBatchParams, product_id, sn_list, imei2_list, purchase_order_id, warehouse_id, warranty_months)

struct WarrantyParams {
  std::int64_t days_ahead = 0;
  bool include_expired = false;
};
ORLU_ACTION_PARAMS(WarrantyParams, days_ahead, include_expired)

// {search} → the numbers whose serial or second IMEI contains the text,
// newest first.
Result<std::vector<SNRecord>> search_sn(db::Database& db, const SearchText& p);
// {product_id, sn_list, imei2_list, ...} → enters the numbers not yet
// registered, all in one transaction, and counts the rest as skipped.
Result<SerialBatch> batch_create_sn(db::Database& db, const SerialBatchParams& p);
// {days_ahead, include_expired} → the sold numbers whose warranty ends within
// the days ahead (30 by default), soonest first.
Result<std::vector<WarrantyRecord>> list_warranty_expiring(db::Database& db, const WarrantyParams& p);

}  // namespace orlu::industry::digital
