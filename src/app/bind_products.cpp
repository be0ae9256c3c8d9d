// Product master operations: lists, save with extra units, recycle bin.
#include <utility>

#include "app/bindings.h"
#include "app/book_binding.h"
#include "core/master_data/products.h"

namespace orlu {

void register_product_bindings(App&, BindingTable& t) {
  bind_on_book(t, "PsiListProducts", core::list_products);
  // "添加成功" or "保存成功", with the record as saved either way.
  bind_on_book(
      t, "PsiSaveProduct", core::save_product, +[](Result<core::Saved<core::PsiProduct>> saved) {
        return added_or_changed_answer(std::move(saved), core::kAdded, core::kSaved);
      });
  bind_on_book(t, "PsiDeleteProduct", core::delete_product, "已移入回收站");
  bind_on_book(t, "PsiListDeletedProducts", core::list_deleted_products);
  bind_on_book(t, "PsiRestoreProduct", core::restore_product, "已恢复");
  bind_on_book(t, "PsiPurgeProduct", core::purge_product, "已彻底删除");
}

}  // namespace orlu
