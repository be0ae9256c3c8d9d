// Master-data synchronisation with the cloud service.
#include "app/bindings.h"
#include "sync/master_sync.h"

namespace orlu {

void register_sync_bindings(App&, BindingTable& t) {
  t.bind("PsiSyncMasterData", [] { return sync::PsiSyncMasterData(); });
}

}  // namespace orlu
