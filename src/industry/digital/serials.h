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
// A number that is empty or not in the register changes nothing; a failing
// statement, and a sale of a registered number that is not in stock, fail
// the caller's transaction.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "db/queryer.h"
#include "industry/digital/actions.h"
#include "industry/plugin.h"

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
// A registered number that is not in stock is refused ("序列号 %s 当前状态为
// 「%s」，不在库，不能售出") and the caller's transaction rolls back; a number
// the register does not know changes nothing and passes.
[[nodiscard]] Status sell_serial(db::Queryer& tx, std::string_view sn, std::int64_t customer_id,
                                 std::string_view sale_date);

// Takes a device into stock: a number not yet registered is entered in state
// "in_stock" with the product, second IMEI and warehouse; a registered one is
// set back to "in_stock" in that warehouse, keeping its product and second
// IMEI. An empty number does nothing.
[[nodiscard]] Status take_in_serial(db::Queryer& tx, std::string_view sn, std::int64_t product_id,
                                    std::string_view imei2, std::int64_t warehouse_id);

// Actions.
ActionResult search_sn(const ActionCall& call);
ActionResult batch_create_sn(const ActionCall& call);
ActionResult list_warranty_expiring(const ActionCall& call);

}  // namespace orlu::industry::digital
