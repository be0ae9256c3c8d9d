#pragma once
// One batch chosen for a line of a core document (purchase order, sales
// order, stocktake, transfer), carried in the document's `batches` and kept
// by the batch/expiry module under the document's kind and id.
#include <cstdint>
#include <string>

#include "base/json.h"

namespace orlu::core {

struct OrderAllocation {
  std::int64_t item_id = 0;  // the document line's id, 0 when the line had none yet
  std::int64_t product_id = 0;
  std::string batch_no;
  std::string prod_date;
  std::string expire_date;
  double quantity = 0;
};
ORLU_JSON_FIELDS(OrderAllocation, item_id, product_id, batch_no, prod_date, expire_date, quantity)

}  // namespace orlu::core
