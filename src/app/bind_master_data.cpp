// Master data of the open book: categories, units, brands, pay methods,
// warehouses, partner types, partners and the older customer and supplier
// operations.
#include "app/bindings.h"
#include "app/book_binding.h"
#include "core/master_data/categories.h"
#include "core/master_data/customer_facades.h"
#include "core/master_data/partner_types.h"
#include "core/master_data/partners.h"
#include "core/master_data/pay_methods.h"
#include "core/master_data/units_brands.h"
#include "core/master_data/warehouses.h"

namespace orlu {

void register_master_data_bindings(App&, BindingTable& t) {
  bind_on_book(t, "PsiListCategories", core::PsiListCategories);
  bind_on_book(t, "PsiSaveCategory", core::PsiSaveCategory);
  bind_on_book(t, "PsiDeleteCategory", core::PsiDeleteCategory);
  bind_on_book(t, "PsiListUnits", core::PsiListUnits);
  bind_on_book(t, "PsiSaveUnit", core::PsiSaveUnit);
  bind_on_book(t, "PsiDeleteUnit", core::PsiDeleteUnit);
  bind_on_book(t, "PsiListBrands", core::PsiListBrands);
  bind_on_book(t, "PsiSaveBrand", core::PsiSaveBrand);
  bind_on_book(t, "PsiDeleteBrand", core::PsiDeleteBrand);

  bind_on_book(t, "PsiListPayMethods", core::PsiListPayMethods);
  bind_on_book(t, "PsiSavePayMethod", core::PsiSavePayMethod);
  bind_on_book(t, "PsiDeletePayMethod", core::PsiDeletePayMethod);
  bind_on_book(t, "PsiListWarehouses", core::PsiListWarehouses);
  bind_on_book(t, "PsiSaveWarehouse", core::PsiSaveWarehouse);
  bind_on_book(t, "PsiDeleteWarehouse", core::PsiDeleteWarehouse);

  bind_on_book(t, "PsiListPartnerTypes", core::PsiListPartnerTypes);
  bind_on_book(t, "PsiSavePartnerType", core::PsiSavePartnerType);
  bind_on_book(t, "PsiDeletePartnerType", core::PsiDeletePartnerType);
  bind_on_book(t, "PsiListPartners", core::PsiListPartners);
  bind_on_book(t, "PsiSavePartner", core::PsiSavePartner);
  bind_on_book(t, "PsiDeletePartner", core::PsiDeletePartner);
  bind_on_book(t, "PsiSetPartnerTypes", core::PsiSetPartnerTypes);

  bind_on_book(t, "PsiListCustomers", core::PsiListCustomers);
  bind_on_book(t, "PsiListSuppliers", core::PsiListSuppliers);
  bind_on_book(t, "PsiSaveCustomer", core::PsiSaveCustomer);
  bind_on_book(t, "PsiSaveSupplier", core::PsiSaveSupplier);
  bind_on_book(t, "PsiDeleteCustomer", core::PsiDeleteCustomer);
  bind_on_book(t, "PsiDeleteSupplier", core::PsiDeleteSupplier);
  bind_on_book(t, "PsiListCustomerCategories", core::PsiListCustomerCategories);
  bind_on_book(t, "PsiListSupplierCategories", core::PsiListCustomerCategories);
  bind_on_book(t, "PsiSaveCustomerCategory", core::PsiSaveCustomerCategory);
  bind_on_book(t, "PsiSaveSupplierCategory", core::PsiSaveCustomerCategory);
  bind_on_book(t, "PsiDeleteCustomerCategory", core::PsiDeleteCustomerCategory);
  bind_on_book(t, "PsiDeleteSupplierCategory", core::PsiDeleteCustomerCategory);
}

}  // namespace orlu
