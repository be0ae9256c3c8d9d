// Master-data synchronisation, document upload and automatic
// synchronisation, the device-code lookup and the pickup notice with the
// cloud service.
#include <fmt/format.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/bindings.h"
#include "sync/auto_sync.h"
#include "sync/doc_upload.h"
#include "sync/master_sync.h"
#include "sync/pickup_notice.h"
#include "sync/udi_query.h"
#include "sync/warehouse_pull.h"

namespace orlu {

namespace {

// Success "未登录云端，跳过同步" or "商品档案同步完成（上行 N，下行 M）", or
// the failure's text; the outcome is the data, after a failed push too.
PsiResult master_sync_answer(const Result<sync::MasterSyncOutcome>& synced) {
  if (auto failure = sync::master_sync_failure(synced)) {
    PsiResult r = PsiResult::failure(std::move(*failure));
    if (synced) r.data = Json(*synced);
    return r;
  }
  if (!synced->logged_in) return PsiResult::ok("未登录云端，跳过同步", Json(*synced));
  return PsiResult::ok(fmt::format("商品档案同步完成（上行 {}，下行 {}）", synced->pushed, synced->pulled),
                       Json(*synced));
}

// The service's message and data, or "没有新数据需要同步" without data.
std::string upload_message(const std::optional<sync::UploadAccepted>& sent) {
  return sent ? sent->message : std::string("没有新数据需要同步");
}
Json upload_data(const std::optional<sync::UploadAccepted>& sent) { return sent ? sent->data : Json(); }

std::string full_reupload_message(const int& sent) {
  if (sent == 0) return "没有需要补传的数据";
  return fmt::format("全量补传完成，共上报 {} 批数据", sent);
}

std::string master_data_pull_message(const sync::MasterDataPull& pulled) {
  std::string message = fmt::format("基础数据同步完成，共更新 {} 条", pulled.total);
  if (!pulled.failures.empty()) message += "；部分失败：" + pulled.failures;
  return message;
}

// The answer of the device-code lookup: {success, message, data (left out
// when null), total, source}. `total` is always 0; `source` is "cloud" on
// success. A record of its own, so that arguments it cannot take fail the
// call.
struct UDIQueryResult {
  bool success = false;
  std::string message;
  Json data;
  std::int64_t total = 0;
  std::string source;
};

void to_json(Json& j, const UDIQueryResult& r) {
  j = Json::object();
  j["success"] = r.success;
  j["message"] = r.message;
  if (!r.data.is_null()) j["data"] = r.data;
  j["total"] = r.total;
  j["source"] = r.source;
}

UDIQueryResult udi_answer(Result<Json> rows) {
  if (!rows) return {false, user_text(rows.error()), nullptr, 0, ""};
  return {true, "", std::move(*rows), 0, "cloud"};
}

// The answer of the pickup notice: {success, message}, "取件通知已发送" when
// the service accepted it. A record of its own, so that arguments it cannot
// take fail the call.
struct NotifyResult {
  bool success = false;
  std::string message;
};

void to_json(Json& j, const NotifyResult& r) {
  j = Json::object();
  j["success"] = r.success;
  j["message"] = r.message;
}

NotifyResult notify_answer(const Status& sent) {
  if (!sent) return {false, user_text(sent.error())};
  return {true, "取件通知已发送"};
}

}  // namespace

void register_sync_bindings(App&, BindingTable& t) {
  t.bind("PsiSyncMasterData", [] { return master_sync_answer(sync::sync_master_data()); });
  t.bind("PsiSyncUpload", [] { return to_psi_result(sync::sync_upload(), &upload_message, &upload_data); });
  t.bind("PsiSyncFullReupload", [] { return to_psi_message(sync::sync_full_reupload(), &full_reupload_message); });
  t.bind("PsiSyncStatus", [] { return sync::sync_status(); });
  t.bind("PsiStartAutoSync", [] { sync::PsiStartAutoSync(); });
  t.bind("PsiQueryUDI",
         [](std::string keyword, std::string type) { return udi_answer(sync::query_udi(keyword, type)); });
  t.bind("PsiSendPickupNotify", [](std::string phone, std::string customer_name, std::string order_no) {
    return notify_answer(sync::send_pickup_notice(phone, customer_name, order_no));
  });
  // The tables asked for are not consulted.
  t.bind("PsiPullMasterData",
         [](std::vector<std::string>) { return to_psi_message(sync::pull_master_data(), &master_data_pull_message); });
  t.bind("PsiLookupCloudProduct",
         [](std::string barcode, std::string name) { return sync::lookup_cloud_product(barcode, name); });
  t.bind("PsiGetMasterVersions", [] { return sync::master_versions(); });
}

}  // namespace orlu
