// Master-data synchronisation, the device-code lookup and the pickup notice
// with the cloud service.
#include <string>

#include "app/bindings.h"
#include "sync/master_sync.h"
#include "sync/pickup_notice.h"
#include "sync/udi_query.h"

namespace orlu {

void register_sync_bindings(App&, BindingTable& t) {
  t.bind("PsiSyncMasterData", [] { return sync::PsiSyncMasterData(); });
  t.bind("PsiQueryUDI", [](std::string keyword, std::string type) { return sync::PsiQueryUDI(keyword, type); });
  t.bind("PsiSendPickupNotify", [](std::string phone, std::string customer_name, std::string order_no) {
    return sync::PsiSendPickupNotify(phone, customer_name, order_no);
  });
}

}  // namespace orlu
