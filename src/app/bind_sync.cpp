// Master-data synchronisation, document upload and automatic
// synchronisation, the device-code lookup and the pickup notice with the
// cloud service.
#include <string>
#include <vector>

#include "app/bindings.h"
#include "sync/auto_sync.h"
#include "sync/doc_upload.h"
#include "sync/master_sync.h"
#include "sync/pickup_notice.h"
#include "sync/udi_query.h"
#include "sync/warehouse_pull.h"

namespace orlu {

void register_sync_bindings(App&, BindingTable& t) {
  t.bind("PsiSyncMasterData", [] { return sync::master_sync_answer(sync::sync_master_data()); });
  t.bind("PsiSyncUpload", [] { return to_psi_result(sync::sync_upload(), &sync::upload_message, &sync::upload_data); });
  t.bind("PsiSyncFullReupload",
         [] { return to_psi_message(sync::sync_full_reupload(), &sync::full_reupload_message); });
  t.bind("PsiSyncStatus", [] { return sync::sync_status(); });
  t.bind("PsiStartAutoSync", [] { sync::PsiStartAutoSync(); });
  t.bind("PsiQueryUDI", [](std::string keyword, std::string type) { return sync::PsiQueryUDI(keyword, type); });
  t.bind("PsiSendPickupNotify", [](std::string phone, std::string customer_name, std::string order_no) {
    return sync::PsiSendPickupNotify(phone, customer_name, order_no);
  });
  // The tables asked for are not consulted.
  t.bind("PsiPullMasterData", [](std::vector<std::string>) {
    return to_psi_message(sync::pull_master_data(), &sync::master_data_pull_message);
  });
  t.bind("PsiLookupCloudProduct",
         [](std::string barcode, std::string name) { return sync::lookup_cloud_product(barcode, name); });
  t.bind("PsiGetMasterVersions", [] { return sync::master_versions(); });
}

}  // namespace orlu
