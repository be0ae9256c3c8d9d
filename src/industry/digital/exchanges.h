#pragma once
// Exchange orders: goods a customer bought handed back against other goods.
// Every save makes a new pending order (1) with its price difference;
// completing it (2) takes the returned goods back into the shop's stock at
// their current cost, sends the new goods out, puts the returned serial
// number back in stock and sells the new one to the customer.
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"
#include "industry/action_params.h"
#include "industry/digital/params.h"

namespace orlu::industry::digital {

// What a save reads: every other key, `id`, `status` and `price_diff`
// among them, is ignored.
struct ExchangeRequest {
  std::int64_t customer_id = 0;
  std::int64_t sales_order_id = 0;
  std::string exchange_date;
  std::string reason;
  std::int64_t return_product_id = 0;
  std::string return_sn;
  double return_qty = 0;
  double return_price = 0;
  std::int64_t new_product_id = 0;
  std::string new_sn;
  double new_qty = 0;
  double new_price = 0;
  std::string remark;
};
ORLU_ACTION_PARAMS(ExchangeRequest, customer_id, sales_order_id, exchange_date, reason, return_product_id, return_sn,
                   return_qty, return_price, new_product_id, new_sn, new_qty, new_price, remark)

// A stored order: what a save reads and what the save and the completion add.
struct ExOrder : ExchangeRequest {
  std::int64_t id = 0;
  std::string order_no;
  double price_diff = 0;
  std::int64_t status = 0;
  std::string created_at;
};
ORLU_JSON_FIELDS(ExOrder, id, order_no, customer_id, sales_order_id, exchange_date, reason, return_product_id,
                 return_sn, return_qty, return_price, new_product_id, new_sn, new_qty, new_price, price_diff, remark,
                 status, created_at)

// What a save answers of the order it wrote.
struct SavedExchange {
  std::int64_t id = 0;
  std::string order_no;
  double price_diff = 0;
};
ORLU_JSON_FIELDS(SavedExchange, id, order_no, price_diff)

// Every exchange order, newest first; the parameters are not read.
Result<std::vector<ExOrder>> list_exchange_orders(db::Database& db);

// Writes a new order with an "HH" number (today when no date); answers
// {id, order_no, price_diff}.
Result<SavedExchange> save_exchange_order(db::Database& db, const ExchangeRequest& p);

// {id} → completes a pending order.
Status complete_exchange(db::Database& db, const RecordId& p);

}  // namespace orlu::industry::digital
