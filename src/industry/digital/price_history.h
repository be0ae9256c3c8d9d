#pragma once
// The price history of products: prices recorded by hand or by peer
// transfers (`price_history`), merged with the prices of the counted lines of
// purchase and sales orders (order status 1, price above 0), and the alerts
// on purchase prices that run away.
#include <cstdint>
#include <string_view>

#include "base/error.h"
#include "db/queryer.h"
#include "industry/digital/actions.h"
#include "industry/plugin.h"

namespace orlu::industry::digital {

// Records one price in the caller's transaction, stamped with the local time;
// nothing for product 0 or a price of 0 or less. A failing insert fails the
// caller's transaction.
[[nodiscard]] Status recordPriceTx(db::Queryer& tx, std::int64_t product_id, std::string_view price_type,
                                   std::string_view source, double price);

// Actions.
ActionResult record_price(const ActionCall& call);
ActionResult get_price_history(const ActionCall& call);
ActionResult get_price_alerts(const ActionCall& call);

}  // namespace orlu::industry::digital
