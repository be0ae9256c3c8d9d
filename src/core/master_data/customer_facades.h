#pragma once
// The older customer, supplier and customer/supplier-category operations:
// thin facades over partners of the type "customer" or "supplier" and over
// partner types.
#include <cstdint>
#include <string>

#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "core/master_data/master_data.h"
#include "core/master_data/partner_types.h"
#include "db/database.h"

namespace orlu::core {

// `category_id` and `category_name` are neither stored nor read: saves ignore
// them and lists answer 0 and ''.
struct PsiCustomer {
  std::int64_t id = 0;
  std::string code;
  std::string name;
  std::int64_t category_id = 0;
  std::string category_name;
  std::string contact;
  std::string phone;
  std::string address;
  std::string remark;
  std::int64_t status = 0;
  std::string created_at;
};
ORLU_JSON_FIELDS(PsiCustomer, id, code, name, category_id, category_name, contact, phone, address, remark, status,
                 created_at)

struct PsiCustomerCategory {
  std::int64_t id = 0;
  std::string name;
  std::int64_t sort_order = 0;
  std::string created_at;
};
ORLU_JSON_FIELDS(PsiCustomerCategory, id, name, sort_order, created_at)

// Partners of the type (every partner when the type is missing), newest first.
[[nodiscard]] Result<std::vector<PsiCustomer>> list_customers(db::Database& db, const std::string& keyword);
[[nodiscard]] Result<std::vector<PsiCustomer>> list_suppliers(db::Database& db, const std::string& keyword);
// Writes the partner row as the partner save does and adds the type (other
// types stay); offers the contact with the tags [type label, "psi"]. The
// record as saved, with the event's warnings.
[[nodiscard]] Result<Saved<PsiCustomer>> save_customer(db::Database& db, const PsiCustomer& customer);
[[nodiscard]] Result<Saved<PsiCustomer>> save_supplier(db::Database& db, const PsiCustomer& supplier);
// Refused while an order of the facade's kind names the partner; otherwise
// removes the type and deletes the partner only when no other type remains.
[[nodiscard]] Result<Committed> delete_customer(db::Database& db, std::int64_t id);
[[nodiscard]] Result<Committed> delete_supplier(db::Database& db, std::int64_t id);

// Every partner type ("member" included), by sort order, then id; the same
// for customers and suppliers.
[[nodiscard]] Result<std::vector<PsiCustomerCategory>> list_customer_categories(db::Database& db);
// save_partner_type with the id, name and sort order, code '' and not built in;
// the type as saved.
[[nodiscard]] Result<Saved<PsiPartnerType>> save_customer_category(db::Database& db,
                                                                   const PsiCustomerCategory& category);
// delete_partner_type.
[[nodiscard]] Result<Committed> delete_customer_category(db::Database& db, std::int64_t id);

}  // namespace orlu::core
