#pragma once
// One master-data synchronisation of the open book with the signed-in cloud
// account: push, pull, then the membership push and pull.
#include "base/psi_result.h"

namespace orlu::sync {

// Not signed in: success "未登录云端，跳过同步" with {logged_in: false} and
// nothing else. No open book: its failure. Otherwise the push and the pull
// both run; success "商品档案同步完成（上行 %d，下行 %d）", or after a failed
// push "商品档案上行失败（%v），下行 %d 条"; data {logged_in: true, pushed,
// pulled}. Synchronisations of the process run one at a time: a second
// caller waits for the running one and then runs its own.
PsiResult PsiSyncMasterData();

}  // namespace orlu::sync
