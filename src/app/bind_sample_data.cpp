// The demo book and the sample data.
#include "app/bindings.h"
#include "core/sample_data/demo_book.h"
#include "core/sample_data/sample_data.h"

namespace orlu {

void register_sample_data_bindings(App& app, BindingTable& t) {
  t.bind("PsiCreateDemoTenant", [&app]() -> PsiResult {
    auto demo = core::create_demo_tenant(app.dataDirPath());
    if (!demo) return PsiResult::failure(demo.error());
    return PsiResult::ok(core::demo_book_summary(*demo), Json(demo->entry));
  });
  t.bind("PsiGenerateTestData", [](bool wipe_first) -> PsiResult {
    auto stats = core::generate_test_data(wipe_first);
    if (!stats) return PsiResult::failure(stats.error());
    return PsiResult::ok(core::test_data_summary(*stats), Json(*stats));
  });
}

}  // namespace orlu
