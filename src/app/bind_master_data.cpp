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
  if (!saved) return PsiResult::failure(saved.error());
  if (saved->added) return PsiResult::ok(core::kAdded, std::move(saved->row));
  return PsiResult::ok(core::kSaved);
}

// "保存成功" with the warnings of the save's event, and the row as saved.
template <class Row>
PsiResult saved_with_row(Result<core::Saved<Row>> saved) {
  if (!saved) return PsiResult::failure(saved.error());
  return PsiResult::ok(core::kSaved + saved->warnings, std::move(saved->row));
}

// "已删除" with the warnings of the deletion's event.
PsiResult deleted(Result<core::Deleted> done) {
  if (!done) return PsiResult::failure(done.error());
  return PsiResult::ok(core::kDeleted + done->warnings);
}

// Binds `op(db, args...)` on the open book, its result answered by `answer`.
template <class T, class... Args>
void bind_answered(BindingTable& t, std::string name, Result<T> (*op)(db::Database&, Args...),
                   PsiResult (*answer)(Result<T>)) {
  t.bind(std::move(name), [op, answer](std::decay_t<Args>... args) -> PsiResult {
    auto db = books::psiGetDB();
    if (!db) return PsiResult::failure(db.error());
    return answer(op(**db, std::move(args)...));
  });
}

}  // namespace

void register_master_data_bindings(App&, BindingTable& t) {
  bind_on_book(t, "PsiListCategories", core::list_categories);
  bind_answered(t, "PsiSaveCategory", core::save_category, added_or_saved);
  bind_answered(t, "PsiDeleteCategory", core::delete_category, deleted);
  bind_on_book(t, "PsiListUnits", core::list_units);
  bind_answered(t, "PsiSaveUnit", core::save_unit, added_or_saved);
  bind_answered(t, "PsiDeleteUnit", core::delete_unit, deleted);
  bind_on_book(t, "PsiListBrands", core::list_brands);
  bind_answered(t, "PsiSaveBrand", core::save_brand, added_or_saved);
  bind_answered(t, "PsiDeleteBrand", core::delete_brand, deleted);

  bind_on_book(t, "PsiListPayMethods", core::list_pay_methods);
  bind_answered(t, "PsiSavePayMethod", core::save_pay_method, added_or_saved);
  bind_answered(t, "PsiDeletePayMethod", core::delete_pay_method, deleted);
  bind_on_book(t, "PsiListWarehouses", core::list_warehouses);
  bind_answered(t, "PsiSaveWarehouse", core::save_warehouse, added_or_saved);
  bind_answered(t, "PsiDeleteWarehouse", core::delete_warehouse, deleted);

  bind_on_book(t, "PsiListPartnerTypes", core::list_partner_types);
  bind_answered(t, "PsiSavePartnerType", core::save_partner_type, added_or_saved);
  bind_answered(t, "PsiDeletePartnerType", core::delete_partner_type, deleted);
  bind_on_book(t, "PsiListPartners", core::list_partners);
  bind_answered(t, "PsiSavePartner", core::save_partner, saved_with_row);
  bind_answered(t, "PsiDeletePartner", core::delete_partner, deleted);
  bind_on_book(t, "PsiSetPartnerTypes", core::assign_partner_types, "已设置");

  bind_on_book(t, "PsiListCustomers", core::list_customers);
  bind_on_book(t, "PsiListSuppliers", core::list_suppliers);
  bind_answered(t, "PsiSaveCustomer", core::save_customer, saved_with_row);
  bind_answered(t, "PsiSaveSupplier", core::save_supplier, saved_with_row);
  bind_answered(t, "PsiDeleteCustomer", core::delete_customer, deleted);
  bind_answered(t, "PsiDeleteSupplier", core::delete_supplier, deleted);
  bind_on_book(t, "PsiListCustomerCategories", core::list_customer_categories);
  bind_on_book(t, "PsiListSupplierCategories", core::list_customer_categories);
  bind_answered(t, "PsiSaveCustomerCategory", core::save_customer_category, added_or_saved);
  bind_answered(t, "PsiSaveSupplierCategory", core::save_customer_category, added_or_saved);
  bind_answered(t, "PsiDeleteCustomerCategory", core::delete_customer_category, deleted);
  bind_answered(t, "PsiDeleteSupplierCategory", core::delete_customer_category, deleted);
}

}  // namespace orlu
