/*
 * Presents partners that carry the "customer" or "supplier" type as the older customer and
 * supplier records, and partner types as customer categories. A Facade constant fixes the type
 * code, the event label and the order query that blocks a deletion, and the same three helpers
 * serve both kinds. Records are converted to and from PsiPartner, so saving reuses
 * write_partner_row and the type links, and the partner event goes out only after the transaction
 * commits. Deleting removes just this type's link and removes the partner row only once no type is
 * left.
 */
#include "core/master_data/customer_facades.h"

#include <string_view>

#include "core/documents/document_events.h"
#include "core/master_data/master_data.h"
#include "core/master_data/partner_types.h"
#include "core/master_data/partners.h"

namespace orlu::core {

namespace {

// One facade: its partner type, label and the orders that stop a deletion.
struct Facade {
  // Looked up in partner_type to find the type id.
  std::string_view type_code;
  // The first tag of the saved-partner event.
  const char* type_label;
  // Takes the partner id as its one parameter; a row means the partner is still named by an order.
  std::string_view order_guard_sql;
  // The sentence the deletion fails with when that query finds a row.
  const char* order_guard;
};

constexpr Facade kCustomers{"customer", "客户", "SELECT 1 FROM sales_order WHERE customer_id=? LIMIT 1",
                            "该客户已有关联销售订单，无法删除"};
constexpr Facade kSuppliers{"supplier", "供应商", "SELECT 1 FROM purchase_order WHERE supplier_id=? LIMIT 1",
                            "该供应商已有关联采购订单，无法删除"};

// Copies the shared fields; the category fields are dropped and type_ids stays empty, which
// savePartnerAsType does not read.
PsiPartner as_partner(const PsiCustomer& c) {
  PsiPartner p;
  p.id = c.id;
  p.code = c.code;
  p.name = c.name;
  p.contact = c.contact;
  p.phone = c.phone;
  p.address = c.address;
  p.remark = c.remark;
  p.status = c.status;
  p.created_at = c.created_at;
  return p;
}

PsiCustomer as_customer(const PsiPartner& p) {
  return PsiCustomer{p.id, p.code, p.name, 0, "", p.contact, p.phone, p.address, p.remark, p.status, p.created_at};
}

Result<std::vector<PsiCustomer>> listPartnersAsCustomers(db::Database& db, const std::string& keyword,
                                                         const Facade& facade) {
  // A missing type gives id 0, and query_partners applies no type filter for 0, so every partner
  // is listed.
  auto partners = query_partners(db, keyword, partnerTypeID(db, facade.type_code));
  if (!partners) return std::unexpected(partners.error());
  std::vector<PsiCustomer> customers;
  customers.reserve(partners->size());
  for (const auto& partner : *partners) customers.push_back(as_customer(partner));
  return customers;
}

Result<Saved<PsiCustomer>> savePartnerAsType(db::Database& db, const Facade& facade, const PsiCustomer& customer) {
  if (customer.name.empty()) return fail(ErrorKind::invalid_input, "名称不能为空");
  PsiPartner partner = as_partner(customer);
  // write_partner_row fills partner.id (and code and status for a new row), which the link and the
  // event below then use.
  auto written = in_transaction(db, [&](db::Tx& tx) -> Status {
    ORLU_RETURN_IF_ERROR(write_partner_row(tx, partner));
    auto type_id = partner_type_id(tx, facade.type_code);
    if (!type_id) return std::unexpected(type_id.error());
    // The link is only added and replaces none, so a supplier saved as a customer keeps both
    // types; a missing type links nothing.
    if (*type_id > 0) return link_partner_type(tx, partner.id, *type_id);
    return {};
  });
  if (!written) return std::unexpected(written.error());
  std::string warnings = events::publish(PartnerSaved{partner.id,
                                                      partner.contact,
                                                      partner.name,
                                                      partner.phone,
                                                      partner.address,
                                                      partner.remark,
                                                      {facade.type_label, "psi"}});
  // Echoes the request but takes id, code and status from the written row, e.g. a new record sent
  // with status 0 and no code comes back with status 1 and a generated code.
  PsiCustomer saved = customer;
  saved.id = partner.id;
  saved.code = partner.code;
  saved.status = partner.status;
  return Saved<PsiCustomer>{std::move(saved), customer.id == 0, std::move(warnings)};
}

Result<Committed> deletePartnerByType(db::Database& db, std::int64_t id, const Facade& facade) {
  auto deleted = in_transaction(db, [&](db::Tx& tx) -> Status {
    ORLU_RETURN_IF_ERROR(db::refuse_if_row(tx, facade.order_guard_sql, {id}, facade.order_guard, ErrorKind::conflict));
    auto type_id = partner_type_id(tx, facade.type_code);
    if (!type_id) return std::unexpected(type_id.error());
    if (*type_id > 0) {
      ORLU_RETURN_IF_ERROR(run(tx, "DELETE FROM partner_type_link WHERE partner_id=? AND type_id=?", {id, *type_id}));
    }
    auto other_types = has_row(tx, "SELECT 1 FROM partner_type_link WHERE partner_id=? LIMIT 1", {id});
    if (!other_types) return std::unexpected(other_types.error());
    // For a partner that is both customer and supplier, deleting the customer removes only that
    // link and the partner row stays.
    if (!*other_types) {
      ORLU_RETURN_IF_ERROR(run(tx, "DELETE FROM partner WHERE id=?", {id}));
    }
    return {};
  });
  if (!deleted) return std::unexpected(deleted.error());
  return Committed{events::publish(db, MasterRowDeleted{"partner", id})};
}

}  // namespace

Result<std::vector<PsiCustomer>> list_customers(db::Database& db, const std::string& keyword) {
  return listPartnersAsCustomers(db, keyword, kCustomers);
}
Result<std::vector<PsiCustomer>> list_suppliers(db::Database& db, const std::string& keyword) {
  return listPartnersAsCustomers(db, keyword, kSuppliers);
}
Result<Saved<PsiCustomer>> save_customer(db::Database& db, const PsiCustomer& customer) {
  return savePartnerAsType(db, kCustomers, customer);
}
Result<Saved<PsiCustomer>> save_supplier(db::Database& db, const PsiCustomer& supplier) {
  return savePartnerAsType(db, kSuppliers, supplier);
}
Result<Committed> delete_customer(db::Database& db, std::int64_t id) { return deletePartnerByType(db, id, kCustomers); }
Result<Committed> delete_supplier(db::Database& db, std::int64_t id) { return deletePartnerByType(db, id, kSuppliers); }

Result<std::vector<PsiCustomerCategory>> list_customer_categories(db::Database& db) {
  return db::read_rows(db,
                       "SELECT id, name, COALESCE(sort_order, 0), created_at FROM partner_type ORDER BY sort_order, id",
                       [](const db::Row& row) {
                         return PsiCustomerCategory{row.get_int(0), row.get_text(1), row.get_int(2), row.get_text(3)};
                       });
}

// Only id, name and sort order pass on; code stays empty and built_in 0, so a new category becomes
// an ordinary user type.
Result<Saved<PsiPartnerType>> save_customer_category(db::Database& db, const PsiCustomerCategory& category) {
  PsiPartnerType type;
  type.id = category.id;
  type.name = category.name;
  type.sort_order = category.sort_order;
  return save_partner_type(db, type);
}

Result<Committed> delete_customer_category(db::Database& db, std::int64_t id) { return delete_partner_type(db, id); }

}  // namespace orlu::core
