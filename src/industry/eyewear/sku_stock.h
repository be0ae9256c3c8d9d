#pragma once
// Lens stock per SKU (`stock_sku`), kept by the approval of purchase and
// sales orders. The core calls these hooks inside the order's own
// transaction; an error rolls the whole operation back. They act only in
// books that have the SKU stock table and only on the lines whose stock the
// core moves (products that track stock).
//
// A line's SKU is its `sku_id`; a purchase line without one takes the SKU its
// lens-power remark names. Each movement is the line's base quantity on
// (SKU, the order's warehouse), into stock for purchases and out of stock for
// sales (a return line comes back in), and is journalled in `stock_sku_log`
// so that the undo reverses exactly what was booked, whatever happened to
// the SKUs since. Stocktakes and transfers carry no SKU and move none.
#include <cstdint>
#include <string_view>

#include "base/error.h"
#include "db/queryer.h"

namespace orlu::industry::eyewear {

// Books the SKU stock of a purchase ("purchase") or sales ("sales") order
// being approved; other document types move nothing.
[[nodiscard]] Status book_order_sku_stock(db::Queryer& q, std::string_view doc_type, std::int64_t order_id,
                                          std::int64_t warehouse_id);

// Takes back every SKU movement journalled for the order and removes those
// journal rows. A movement whose stock row no longer exists is dropped.
[[nodiscard]] Status reverse_order_sku_stock(db::Queryer& q, std::string_view doc_type, std::int64_t order_id);

}  // namespace orlu::industry::eyewear
