// The demo book and the sample data.
#include "app/bindings.h"
#include "app/message_binding.h"
#include "core/sample_data/demo_book.h"
#include "core/sample_data/sample_data.h"

namespace orlu {

void register_sample_data_bindings(App& app, BindingTable& t) {
  // The demo tenant is created under the app's data folder. demo_book_summary supplies the message
  // and demo_book_entry the data of the answer.
  t.bind("PsiCreateDemoTenant", [&app] {
    return to_psi_result(core::create_demo_tenant(app.dataDirPath()), &core::demo_book_summary, &core::demo_book_entry);
  });
  // The message comes from test_data_summary applied to what generate_test_data returns.
  bind_with_message(t, "PsiGenerateTestData", &core::generate_test_data, &core::test_data_summary);
}

}  // namespace orlu
