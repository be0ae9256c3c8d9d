#pragma once
// The retry of acknowledgements of imported shared documents that could not
// be sent yet, run as a background task after every opening of a book.
#include "base/psi_result.h"

namespace orlu {

// "未打开账套" without an open book; success "未登录，跳过重试" without a
// saved login. With a login the queue's rows wait for the sending of
// acknowledgements, which is not built yet; the answer is then success with
// no message.
PsiResult PsiRetryPendingShareAck();

// The task form, whose answer nobody reads.
void retry_pending_share_ack_task();

}  // namespace orlu
