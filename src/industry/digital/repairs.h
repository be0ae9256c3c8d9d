#pragma once
// Repair orders: a customer's device through the workshop, with the parts
// replaced, labour and parts fees and a status word that moves from received
// to done to picked up. Repairs move no stock; the pickup marks the device's
// serial number sold.
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"
#include "industry/action_params.h"
#include "industry/digital/params.h"

namespace orlu::industry::digital {

struct RepairPart {
  std::int64_t id = 0;
  std::int64_t order_id = 0;
  std::int64_t product_id = 0;
  std::string product_name;  // the product's, not stored
  std::string old_sn;
  std::string new_sn;
  double quantity = 0;
  double price = 0;
  std::string remark;
};
ORLU_ACTION_PARAMS(RepairPart, id, order_id, product_id, product_name, old_sn, new_sn, quantity, price, remark)
ORLU_JSON_FIELDS(RepairPart, id, order_id, product_id, product_name, old_sn, new_sn, quantity, price, remark)

struct RepairOrder {
  std::int64_t id = 0;
  std::string order_no;
  std::int64_t customer_id = 0;
  std::string customer_name;
  std::string customer_phone;
  std::int64_t product_id = 0;
  std::string product_name;
  std::string sn;
  std::string fault_desc;
  std::string diagnosis;
  std::string repair_action;
  std::string receive_date;
  std::string finish_date;
  std::string pickup_date;
  double labor_fee = 0;
  double parts_fee = 0;
  double total_fee = 0;
  std::int64_t is_warranty = 0;
  std::string status;
  std::string remark;
  std::string created_at;
  std::vector<RepairPart> parts;
};
ORLU_ACTION_PARAMS(RepairOrder, id, order_no, customer_id, customer_name, customer_phone, product_id, product_name, sn,
                   fault_desc, diagnosis, repair_action, receive_date, finish_date, pickup_date, labor_fee, parts_fee,
                   total_fee, is_warranty, status, remark, created_at, parts)
ORLU_JSON_FIELDS(RepairOrder, id, order_no, customer_id, customer_name, customer_phone, product_id, product_name, sn,
                 fault_desc, diagnosis, repair_action, receive_date, finish_date, pickup_date, labor_fee, parts_fee,
                 total_fee, is_warranty, status, remark, created_at, parts)

// {search} → every repair, newest first, each with its parts and their
// product names; a search keeps those whose number, customer name or serial
// number contains it.
Result<std::vector<RepairOrder>> list_repair_orders(db::Database& db, const SearchText& p);

// Writes a new repair (a "WX" number, today and "received" when not given) or
// rewrites an existing one, replacing its parts, in one transaction. The
// fees are computed from the parts and the labour; those sent are ignored.
// Answers the order as saved.
Result<RepairOrder> save_repair_order(db::Database& db, const RepairOrder& p);

struct RepairStatusParams {
  std::int64_t id = 0;
  std::string status;
};
ORLU_ACTION_PARAMS(RepairStatusParams, id, status)

// {id, status} → sets the status: "done" (also for an empty one) with
// today's finish date, "picked_up" with today's pickup date and the device's
// serial number sold, any other word as it is.
Status complete_repair(db::Database& db, const RepairStatusParams& p);

}  // namespace orlu::industry::digital
