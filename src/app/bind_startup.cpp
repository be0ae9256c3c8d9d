// Process and folder operations: the POS window, the data folder and the log folder.
#include "app/bindings.h"

namespace orlu {

void register_startup_bindings(App& app, BindingTable& t) {
  t.bind("PsiOpenPosWindow", [&app](std::int64_t tenant_id) { return app.PsiOpenPosWindow(tenant_id); });
  t.bind("PsiGetDataDir", [&app] { return app.PsiGetDataDir(); });
  t.bind("PsiMigrateDataDir", [&app] { return app.PsiMigrateDataDir(); });
  t.bind("PsiLogDir", [&app] { return app.PsiLogDir(); });
}

}  // namespace orlu
