// Master-data synchronisation and the device-code lookup with the cloud service.
#include <string>

#include "app/bindings.h"
#include "sync/master_sync.h"
#include "sync/udi_query.h"

namespace orlu {

void register_sync_bindings(App&, BindingTable& t) {
  t.bind("PsiSyncMasterData", [] { return sync::PsiSyncMasterData(); });
  t.bind("PsiQueryUDI", [](std::string keyword, std::string type) { return sync::PsiQueryUDI(keyword, type); });
}

}  // namespace orlu
