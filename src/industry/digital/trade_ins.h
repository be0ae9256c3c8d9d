#pragma once
// Trade-in orders: a customer's old device taken in at an appraised price
// against a new one. A save writes a pending order (1) with the difference
// the customer pays and its pay method; completing it (2) takes the old
// device into the shop's stock with its serial number, sends the new device
// out and sells its serial number to the customer. Only the completion sets
// the status.
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"
#include "industry/action_params.h"
#include "industry/digital/params.h"

namespace orlu::industry::digital {

struct TradeInOrder {
  std::int64_t id = 0;
  std::string order_no;
  std::int64_t customer_id = 0;
  std::string customer_name;
  std::string customer_phone;
  std::int64_t old_product_id = 0;
  std::string old_product_name;
  std::string old_sn;
  std::string old_imei;
  std::string old_condition;
  double appraisal_price = 0;
  std::int64_t new_product_id = 0;
  std::string new_product_name;
  std::string new_sn;
  double new_price = 0;
  double price_diff = 0;
  std::string pay_method;
  std::string order_date;
  std::int64_t status = 0;
  std::string remark;
  std::string created_at;
};
ORLU_ACTION_PARAMS(TradeInOrder, id, order_no, customer_id, customer_name, customer_phone, old_product_id,
                   old_product_name, old_sn, old_imei, old_condition, appraisal_price, new_product_id, new_product_name,
                   new_sn, new_price, price_diff, pay_method, order_date, status, remark, created_at)
ORLU_JSON_FIELDS(TradeInOrder, id, order_no, customer_id, customer_name, customer_phone, old_product_id,
                 old_product_name, old_sn, old_imei, old_condition, appraisal_price, new_product_id, new_product_name,
                 new_sn, new_price, price_diff, pay_method, order_date, status, remark, created_at)

// {search} → every trade-in, newest first; a search keeps those whose
// number, customer name, old serial number or second IMEI contains it.
Result<std::vector<TradeInOrder>> list_trade_in_orders(db::Database& db, const SearchText& p);

// Writes a new order (a "JH" number, today when no date) or rewrites an
// existing one, keeping its number, customer, products, date and status.
// Answers the order as it now stands.
Result<TradeInOrder> save_trade_in_order(db::Database& db, const TradeInOrder& p);

// {id} → completes a pending order.
Status complete_trade_in(db::Database& db, const RecordId& p);

}  // namespace orlu::industry::digital
