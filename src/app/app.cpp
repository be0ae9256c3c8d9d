/*
 * App joins the window shell to the program. It holds the start options, the shell context, the
 * data-folder path behind its own mutex, the local SDK server and an optional till opener.
 * Construction wires the features. startup fixes the data folder, then recovers crashed books,
 * starts background sealing back and the SDK server. shutdown stops those and closes the open book
 * last. Every operation reads the folder through dataDirPath, so a migration is seen by all later
 * calls. register_bindings hands the table to each feature area, adding the diagnostic operations
 * only when test_ops is set.
 */
#include "app/app.h"

#include <fmt/format.h>

#include <cstdlib>
#include <string_view>

#include "app/bindings.h"
#include "app/wiring.h"
#include "base/app_config.h"
#include "base/app_log.h"
#include "base/config_dir.h"
#include "base/data_dir.h"
#include "base/files.h"
#include "base/startup_values.h"
#include "books/auto_backup.h"
#include "books/book_lifecycle.h"
#include "books/book_recovery.h"
#include "books/current_book.h"
#include "books/tenant_registry.h"
#include "network/psi_sdk_drafts.h"
#include "network/share_ack.h"
#include "platform/process.h"
#include "sync/auto_sync.h"

namespace orlu {

// A null tenant is left out of the object entirely rather than written as null.
void to_json(Json& j, const PsiStartupMode& mode) {
  j = Json::object();
  j["is_pos_standalone"] = mode.is_pos_standalone;
  j["tenant_id"] = mode.tenant_id;
  if (!mode.tenant.is_null()) j["tenant"] = mode.tenant;
}

App::App(AppOptions options) : options_(std::move(options)) {
  // The modules register and the features are wired before the shell binds
  // this object, so every bound call and background task reads a finished
  // registry.
  wire_features();
  books::set_after_open_task(&retry_pending_share_ack_task);
}

App::~App() = default;

void App::startup(platform::ShellContext ctx) {
  ctx_ = ctx;
  // The data folder is fixed before the first log line, which prints it, and before recovery,
  // which scans it.
  initDataDir();
  psiLog("==== PSI 启动 ==== dataDir={} authURL={}", dataDirPath().string(), authBaseURL());
  // Working copies and changes that a crash of an earlier run left behind.
  books::recover_books(dataDirPath());
  remove_stale_temp_files(psiConfigDir());
  books::start_background_seal_back();
  start_sdk_server();
}

void App::shutdown() {
  // The SDK endpoint stops first so no new request reaches a book while the background tasks stop
  // and the book closes.
  if (sdk_server_) sdk_server_->Stop();
  books::stop_auto_local_backup();
  sync::stop_auto_sync();
  books::stop_background_seal_back();
  close_current_book();
}

void App::start_sdk_server() {
  sdk_server_ = NewPsiSDKServer();
  register_sdk_actions(*sdk_server_);
  // A failed start is only logged; sdk_server_ stays set, so sdkServer() is non-null even when the
  // endpoint is not listening.
  if (auto started = sdk_server_->Start(); !started) {
    sdk_server_->log().write("start failed: " + started.error().message);
  }
}

void App::register_sdk_actions(PsiSDKServer& server) {
  server.Register("psi.ping", [](const std::optional<Json>&) -> Result<Json> { return psiSdkPing(); });
  server.Register("psi.sales.draft.create", psiSdkCreateSalesDraft);
  server.Register("psi.purchase.draft.create", psiSdkCreatePurchaseDraft);
}

void App::register_bindings(BindingTable& table) {
  register_shell_bindings(*this, table);
  register_startup_bindings(*this, table);
  register_books_bindings(*this, table);
  register_backup_bindings(*this, table);
  register_product_bindings(*this, table);
  register_cloud_bindings(*this, table);
  register_master_data_bindings(*this, table);
  register_order_bindings(*this, table);
  register_stock_document_bindings(*this, table);
  register_finance_bindings(*this, table);
  register_stock_query_bindings(*this, table);
  register_report_bindings(*this, table);
  register_industry_bindings(*this, table);
  register_vip_bindings(*this, table);
  register_vip_card_bindings(*this, table);
  register_pos_shift_bindings(*this, table);
  register_sync_bindings(*this, table);
  register_cloud_backup_bindings(*this, table);
  register_sample_data_bindings(*this, table);
  register_crm_bindings(*this, table);
  register_mall_bindings(*this, table);
  register_share_bindings(*this, table);
  register_feedback_bindings(*this, table);
  if (options_.test_ops) register_test_bindings(*this, table);
}

std::filesystem::path App::dataDirPath() const {
  // The path is copied out under the lock, so a caller keeps a stable value even if a migration
  // swaps the folder afterwards.
  std::lock_guard lock(data_dir_mu_);
  return data_dir_path_;
}

void App::initDataDir() {
  // startup_data_dir runs outside the lock; only the assignment is guarded.
  auto dir = startup_data_dir();
  std::lock_guard lock(data_dir_mu_);
  data_dir_path_ = std::move(dir);
}

void App::savePsiConfig() { orlu::savePsiConfig(dataDirPath()); }

PsiStartupMode App::PsiGetStartupMode() {
  PsiStartupMode mode;
  // A non-positive id answers the default mode: not standalone, tenant_id 0, and no tenant key in
  // the JSON.
  if (options_.pos_tenant_id <= 0) return mode;
  mode.is_pos_standalone = true;
  mode.tenant_id = options_.pos_tenant_id;
  open_pos_book(mode.tenant_id);
  // tenant stays null when the registry cannot be loaded or does not list the id.
  if (auto entry = registry_entry(mode.tenant_id)) mode.tenant = std::move(*entry);
  return mode;
}

void App::open_pos_book(std::int64_t tenant_id) {
  // A book is opened only when none is open (current id 0); a failed open is discarded, so the
  // mode is still answered.
  if (books::psiCurrentTenantID() == 0) (void)books::open_book(dataDirPath(), tenant_id, "");
}

std::optional<Json> App::registry_entry(std::int64_t tenant_id) {
  auto cfg = books::psiLoadConfig(dataDirPath());
  if (!cfg) return std::nullopt;
  const books::PsiTenantMeta* entry = cfg->find(tenant_id);
  if (entry == nullptr) return std::nullopt;
  return Json(*entry);
}

void App::close_current_book() { (void)books::psiCloseCurrentDB(); }

PsiResult App::PsiOpenPosWindow(std::int64_t tenant_id) {
  // Ids of 0 or below are refused before the registry is read.
  if (tenant_id <= 0) return PsiResult::failure("无效的账套 ID");
  // A till is started only for a book the registry lists.
  auto cfg = books::psiLoadConfig(dataDirPath());
  if (!cfg) return PsiResult::failure(cfg.error());
  if (cfg->find(tenant_id) == nullptr) return PsiResult::failure("账套不存在");
  // When a till opener is set, its address is answered as data {url} and no window is started.
  if (till_opener_) {
    auto address = till_opener_(tenant_id);
    if (!address) return PsiResult::failure("启动 POS 收银失败: " + address.error().message);
    return PsiResult::ok("已打开 POS 收银", Json{{"url", *address}});
  }
  // An empty program_path falls back to this program's own path; for book 42 the child gets
  // "--psi-pos=42".
  platform::SelfProgram program{options_.program_path, options_.program_path};
  if (program.exec_path.empty()) {
    auto self = platform::self_program();
    if (!self) return PsiResult::failure("获取程序路径失败: " + self.error().message);
    program = *self;
  }
  auto started = platform::spawn_detached(program.exec_path, {program.name, fmt::format("--psi-pos={}", tenant_id)});
  if (!started) return PsiResult::failure("启动 POS 窗口失败: " + started.error().message);
  return PsiResult::ok("已打开 POS 收银窗口");
}

PsiResult App::PsiGetDataDir() { return PsiResult::ok("", dataDirPath().string()); }

std::string App::PsiLogDir() { return psiLogDir().string(); }

PsiResult App::PsiMigrateDataDir() {
  // migrate_mu_ keeps moves one at a time for the whole dialog and move, while data_dir_mu_ is
  // held only for the swap below.
  std::lock_guard migrating(migrate_mu_);
  if (ctx_.dialogs == nullptr) return PsiResult::failure("选择目录失败: 窗口尚未就绪");
  platform::DialogOptions ask;
  ask.title = "选择新的数据目录位置（将在其中创建 ORLU 文件夹）";
  auto chosen = ctx_.dialogs->choose_folder(ask);
  if (!chosen) return PsiResult::failure("选择目录失败: " + chosen.error().message);
  // An empty chosen path means the dialog was cancelled.
  if (chosen->empty()) return PsiResult::failure("已取消");

  std::filesystem::path old_dir = dataDirPath();
  auto target = prepare_data_dir_target(old_dir, *chosen);
  if (!target) return PsiResult::failure(target.error());
  // A book whose sealing back fails stays open, and the folder stays.
  if (auto closed = books::psiCloseCurrentDB(); !closed) {
    return PsiResult::failure("重新加密失败: " + closed.error().message);
  }
  // If the move fails the book is already closed but the recorded folder is unchanged.
  if (auto moved = move_psi_area(old_dir, *target); !moved) return PsiResult::failure(moved.error());
  {
    std::lock_guard lock(data_dir_mu_);
    // The path switches only after the move succeeds, so readers never see a folder that has not
    // been filled.
    data_dir_path_ = *target;
  }
  // Saving after the swap records the new folder, since savePsiConfig reads dataDirPath.
  savePsiConfig();
  psiLog("[datadir] 数据目录已迁移: {} -> {}", old_dir.string(), target->string());
  return PsiResult::ok("数据目录已迁移到 " + target->string(), target->string());
}

platform::WindowOptions window_options_for(std::int64_t pos_tenant_id) {
  // A positive id gives the POS window its own title, height and final flag; anything else gives
  // the main window.
  if (pos_tenant_id > 0) return {"Orlu进销存 - POS 收银", 1280, 800, 800, 560, true};
  return {"Orlu进销存", 1280, 832, 800, 560, false};
}

bool test_ops_requested() {
  const char* v = std::getenv("ORLU_PSI_TEST_OPS");
  // Only the exact value "1" counts; "true" or an empty value do not.
  return v != nullptr && std::string_view(v) == "1";
}

}  // namespace orlu
