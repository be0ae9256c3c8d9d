#pragma once
// The product record exchanged with the interface, with its extra units.
#include <cstdint>
#include <string>
#include <vector>

#include "base/json.h"

namespace orlu::core {

// An extra unit of a product: `factor` base units in one of it, prices per one.
struct PsiProductUnit {
  std::string unit;
  double factor = 0;
  double purchase_price = 0;
  double sale_price = 0;
};
ORLU_JSON_FIELDS(PsiProductUnit, unit, factor, purchase_price, sale_price)

struct PsiProduct {
  std::int64_t id = 0;
  std::string code;  // unique over all products, recycle bin included
  std::string name;
  std::int64_t category_id = 0;
  std::string category_name;  // saved: a path "a/b/c" when category_id is 0
  std::int64_t brand_id = 0;
  std::string brand_name;  // saved: used when brand_id is 0
  std::string spec;
  std::string unit;  // the base unit: stock, journal and cost count in it
  std::string barcode;
  double purchase_price = 0;
  double sale_price = 0;
  double min_stock = 0;
  std::int64_t track_stock = 0;  // 1 stock-tracked, 0 not
  std::int64_t is_shared = 0;
  std::string remark;
  std::int64_t status = 0;  // 1 active, 0 disabled
  double stock_qty = 0;     // read only: total over all warehouses
  std::string created_at;
  std::string deleted_at;  // '' while live
  std::vector<PsiProductUnit> units;
};
ORLU_JSON_FIELDS(PsiProduct, id, code, name, category_id, category_name, brand_id, brand_name, spec, unit, barcode,
                 purchase_price, sale_price, min_stock, track_stock, is_shared, remark, status, stock_qty, created_at,
                 deleted_at, units)

}  // namespace orlu::core
