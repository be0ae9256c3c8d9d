// Master data of the open book: categories, units, brands, pay methods,
// warehouses, partner types, partners and the older customer and supplier
// operations.
#include <string>
#include <type_traits>
#include <utility>

#include "app/bindings.h"
#include "app/book_binding.h"
#include "core/master_data/categories.h"
#include "core/master_data/customer_facades.h"
#include "core/master_data/master_data.h"
#include "core/master_data/partner_types.h"
#include "core/master_data/partners.h"
#include "core/master_data/pay_methods.h"
#include "core/master_data/units_brands.h"
#include "core/master_data/warehouses.h"

namespace orlu {

namespace {

// "添加成功" with the new row, or "保存成功" alone for a changed one.
template <class Row>
PsiResult added_or_saved(Result<core::Saved<Row>> saved) {
  // A failed save answers with the failure's error and no data.
  if (!saved) return PsiResult::failure(saved.error());
  // A new row answers kAdded with the saved row as data. For example, saving a new unit returns
  // the unit as stored.
  if (saved->added) return PsiResult::ok(core::kAdded, std::move(saved->row));
  // A changed row answers kSaved alone; the row is dropped.
  return PsiResult::ok(core::kSaved);
}

}  // namespace

// Most kinds are bound as list, save and delete. Saves of categories, units, brands, pay methods,
// warehouses, partner types and customer categories use added_or_saved. Partners, customers and
// suppliers answer a plain kSaved.
void register_master_data_bindings(App&, BindingTable& t) {
  bind_on_book(t, "PsiListCategories", core::list_categories);
  bind_on_book(t, "PsiSaveCategory", core::save_category, added_or_saved);
  bind_on_book(t, "PsiDeleteCategory", core::delete_category, core::kDeleted);
  bind_on_book(t, "PsiListUnits", core::list_units);
  bind_on_book(t, "PsiSaveUnit", core::save_unit, added_or_saved);
  bind_on_book(t, "PsiDeleteUnit", core::delete_unit, core::kDeleted);
  bind_on_book(t, "PsiListBrands", core::list_brands);
  bind_on_book(t, "PsiSaveBrand", core::save_brand, added_or_saved);
  bind_on_book(t, "PsiDeleteBrand", core::delete_brand, core::kDeleted);

  bind_on_book(t, "PsiListPayMethods", core::list_pay_methods);
  bind_on_book(t, "PsiSavePayMethod", core::save_pay_method, added_or_saved);
  bind_on_book(t, "PsiDeletePayMethod", core::delete_pay_method, core::kDeleted);
  bind_on_book(t, "PsiListWarehouses", core::list_warehouses);
  bind_on_book(t, "PsiSaveWarehouse", core::save_warehouse, added_or_saved);
  bind_on_book(t, "PsiDeleteWarehouse", core::delete_warehouse, core::kDeleted);

  bind_on_book(t, "PsiListPartnerTypes", core::list_partner_types);
  bind_on_book(t, "PsiSavePartnerType", core::save_partner_type, added_or_saved);
  bind_on_book(t, "PsiDeletePartnerType", core::delete_partner_type, core::kDeleted);
  bind_on_book(t, "PsiListPartners", core::list_partners);
  // Answers kSaved even when the partner is new, unlike the added_or_saved saves above.
  bind_on_book(t, "PsiSavePartner", core::save_partner, core::kSaved);
  bind_on_book(t, "PsiDeletePartner", core::delete_partner, core::kDeleted);
  // Answers the literal text "已设置" on success.
  bind_on_book(t, "PsiSetPartnerTypes", core::assign_partner_types, "已设置");

  bind_on_book(t, "PsiListCustomers", core::list_customers);
  bind_on_book(t, "PsiListSuppliers", core::list_suppliers);
  bind_on_book(t, "PsiSaveCustomer", core::save_customer, core::kSaved);
  bind_on_book(t, "PsiSaveSupplier", core::save_supplier, core::kSaved);
  bind_on_book(t, "PsiDeleteCustomer", core::delete_customer, core::kDeleted);
  bind_on_book(t, "PsiDeleteSupplier", core::delete_supplier, core::kDeleted);
  bind_on_book(t, "PsiListCustomerCategories", core::list_customer_categories);
  // Supplier categories are served by the same core functions as customer categories, so both
  // names list, save and delete through identical calls.
  bind_on_book(t, "PsiListSupplierCategories", core::list_customer_categories);
  bind_on_book(t, "PsiSaveCustomerCategory", core::save_customer_category, added_or_saved);
  // Same save function and answer as PsiSaveCustomerCategory.
  bind_on_book(t, "PsiSaveSupplierCategory", core::save_customer_category, added_or_saved);
  bind_on_book(t, "PsiDeleteCustomerCategory", core::delete_customer_category, core::kDeleted);
  // Same delete function and message as PsiDeleteCustomerCategory.
  bind_on_book(t, "PsiDeleteSupplierCategory", core::delete_customer_category, core::kDeleted);
}

}  // namespace orlu
