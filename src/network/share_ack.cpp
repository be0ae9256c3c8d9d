#include "network/share_ack.h"

#include "books/current_book.h"
#include "cloud/session.h"

namespace orlu {

PsiResult PsiRetryPendingShareAck() {
  if (!books::psiGetDB()) return PsiResult::failure("未打开账套");
  if (cloud::loadSessionLocal().empty()) return PsiResult::ok("未登录，跳过重试");
  return PsiResult::ok("");
}

void retry_pending_share_ack_task() { (void)PsiRetryPendingShareAck(); }

}  // namespace orlu
