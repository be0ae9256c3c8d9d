#pragma once
// Bill-of-materials templates: named standard configurations of a machine,
// each a list of component lines, with the template's cost as its saver sent
// it and a suggested selling price. Assembly orders start from them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"
#include "industry/action_params.h"
#include "industry/digital/params.h"

namespace orlu::industry::digital {

struct BomTemplateItem {
  std::int64_t id = 0;
  std::int64_t template_id = 0;
  std::int64_t product_id = 0;
  std::string product_name;  // the product's, not stored
  std::string component_type;
  double quantity = 0;
  std::int64_t is_required = 0;
  std::string remark;
  double price = 0;  // the product's selling price, not stored
};
ORLU_ACTION_PARAMS(BomTemplateItem, id, template_id, product_id, product_name, component_type, quantity, is_required,
                   remark, price)
ORLU_JSON_FIELDS(BomTemplateItem, id, template_id, product_id, product_name, component_type, quantity, is_required,
                 remark, price)

struct BomTemplate {
  std::int64_t id = 0;
  std::string name;
  std::string description;
  double total_cost = 0;
  double suggest_price = 0;
  std::int64_t status = 0;
  std::string created_at;
  std::optional<std::vector<BomTemplateItem>> items;  // null in the list
};
ORLU_ACTION_PARAMS(BomTemplate, id, name, description, total_cost, suggest_price, status, created_at, items)
ORLU_JSON_FIELDS(BomTemplate, id, name, description, total_cost, suggest_price, status, created_at, items)

// Every template, newest first, without its lines (`items` null).
Result<std::vector<BomTemplate>> list_bom_templates(db::Database& db);

// {id} → the template with its lines by ascending id, each with the name and
// selling price of its product (empty and 0 when the product is gone).
Result<BomTemplate> get_bom_template_detail(db::Database& db, const RecordId& p);

// Writes the header and replaces the lines in one transaction; answers the
// template as saved, a new one (id 0) with its id.
Result<BomTemplate> save_bom_template(db::Database& db, const BomTemplate& p);

// {id} → removes the lines, then the template, in one transaction.
Status delete_bom_template(db::Database& db, const RecordId& p);

}  // namespace orlu::industry::digital
