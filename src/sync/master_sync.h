#pragma once
// One master-data synchronisation of the open book with the signed-in cloud
// account: push, pull, then the membership push and pull.
#include <optional>
#include <string>

#include "base/error.h"
#include "base/json.h"
#include "base/psi_result.h"

namespace orlu::sync {

// What one synchronisation did: nothing when not signed in; else how many
// rows went up and came down, and the push's failure (the pull runs anyway).
struct MasterSyncOutcome {
  bool logged_in = false;
  int pushed = 0;
  int pulled = 0;
  std::optional<Error> push_failure;
};
// {logged_in: false}, or {logged_in: true, pushed, pulled}.
void to_json(Json& j, const MasterSyncOutcome& o);

// Not signed in: nothing is done. No open book: its failure. Otherwise the
// push and the pull both run. Synchronisations of the process run one at a
// time: a second caller waits for the running one and then runs its own.
[[nodiscard]] Result<MasterSyncOutcome> sync_master_data();
// The text of a failed synchronisation, a failed push among them
// ("商品档案上行失败（%v），下行 %d 条"); none when it succeeded.
std::optional<std::string> master_sync_failure(const Result<MasterSyncOutcome>& synced);
// Success "未登录云端，跳过同步" or "商品档案同步完成（上行 %d，下行 %d）",
// or the failure's text; data = the outcome (after a failed push too).
PsiResult master_sync_answer(const Result<MasterSyncOutcome>& synced);
PsiResult PsiSyncMasterData();

}  // namespace orlu::sync
