// The demo book and the sample data.
#include "app/bindings.h"
#include "core/sample_data/demo_book.h"
#include "core/sample_data/sample_data.h"

namespace orlu {

void register_sample_data_bindings(App& app, BindingTable& t) {
  t.bind("PsiCreateDemoTenant", [&app] { return core::PsiCreateDemoTenant(app.dataDirPath()); });
  t.bind("PsiGenerateTestData", [](bool wipe_first) { return core::PsiGenerateTestData(wipe_first); });
}

}  // namespace orlu
