// The master-data operations as the interface reaches them.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/bindings.h"
#include "books/current_book.h"
#include "support/master_data_fixture.h"

namespace orlu {
namespace {

// Adds nothing to the master-data fixture: one test reaches an operation through the fixture's own
// call, and the others register every binding into a table of their own.
class MasterDataBindings : public orlu::testing::MasterDataTest {};

TEST_F(MasterDataBindings, EveryOperationNeedsAnOpenBook) {
  App app{AppOptions{}};
  BindingTable table;
  app.register_bindings(table);
  // The open book is taken away, so every call below finds none open; it is published back once
  // the loop ends.
  auto book = books::take_current_book();
  const char* ops[] = {
      "PsiListCategories",
      "PsiSaveCategory",
      "PsiDeleteCategory",
      "PsiListUnits",
      "PsiSaveUnit",
      "PsiDeleteUnit",
      "PsiListBrands",
      "PsiSaveBrand",
      "PsiDeleteBrand",
      "PsiListPayMethods",
      "PsiSavePayMethod",
      "PsiDeletePayMethod",
      "PsiListWarehouses",
      "PsiSaveWarehouse",
      "PsiDeleteWarehouse",
      "PsiListPartnerTypes",
      "PsiSavePartnerType",
      "PsiDeletePartnerType",
      "PsiListPartners",
      "PsiSavePartner",
      "PsiDeletePartner",
      "PsiSetPartnerTypes",
      "PsiListCustomers",
      "PsiListSuppliers",
      "PsiSaveCustomer",
      "PsiSaveSupplier",
      "PsiDeleteCustomer",
      "PsiDeleteSupplier",
      "PsiListCustomerCategories",
      "PsiListSupplierCategories",
      "PsiSaveCustomerCategory",
      "PsiSaveSupplierCategory",
      "PsiDeleteCustomerCategory",
      "PsiDeleteSupplierCategory",
  };
  // The empty argument array is enough even for the save and delete operations, because the
  // missing book is answered before any argument is decoded. The table call itself must still
  // succeed: the refusal is the operation's own answer, not a binding error.
  for (const char* op : ops) {
    auto out = table.call(op, Json::array());
    ASSERT_TRUE(out.ok) << op << ": " << out.error;
    EXPECT_EQ(out.value, Json({{"success", false}, {"message", "未打开账套，请先选择账套"}})) << op;
  }
  books::publish_current_book(1, book);
}

TEST_F(MasterDataBindings, ListsAnswerEmptyListsAndBadRecordsAreRejected) {
  // With every brand gone, the list still answers success with an empty data array rather than
  // leaving the data out.
  exec("DELETE FROM product_brand");
  EXPECT_EQ(call("PsiListBrands"), Json({{"success", true}, {"message", ""}, {"data", Json::array()}}));
  App app{AppOptions{}};
  BindingTable table;
  app.register_bindings(table);
  // The record's name is a number, not text. Decoding fails, yet the call still succeeds at the
  // table level, and the message names the operation, the one-based position of the argument and
  // the field.
  auto out = table.call("PsiSaveBrand", Json::array({{{"name", 5}}}));
  ASSERT_TRUE(out.ok) << "a record of the wrong shape is the operation's failure: " << out.error;
  EXPECT_EQ(out.value, Json({{"success", false},
                             {"message", "调用 PsiSaveBrand 的第 1 个参数无效: 字段 name: 应为文本，不能是数字"}}));
}

}  // namespace
}  // namespace orlu
