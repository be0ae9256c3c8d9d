// Product master operations: lists, save with extra units, recycle bin.
#include "app/bindings.h"
#include "core/master_data/products.h"

namespace orlu {

void register_product_bindings(App&, BindingTable& t) {
  t.bind("PsiListProducts", [](std::string keyword) { return core::PsiListProducts(keyword); });
  t.bind("PsiSaveProduct", [](core::PsiProduct product) { return core::PsiSaveProduct(std::move(product)); });
  t.bind("PsiDeleteProduct", [](std::int64_t id) { return core::PsiDeleteProduct(id); });
  t.bind("PsiListDeletedProducts", [](std::string keyword) { return core::PsiListDeletedProducts(keyword); });
  t.bind("PsiRestoreProduct", [](std::int64_t id) { return core::PsiRestoreProduct(id); });
  t.bind("PsiPurgeProduct", [](std::int64_t id) { return core::PsiPurgeProduct(id); });
}

}  // namespace orlu
