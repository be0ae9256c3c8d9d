#pragma once
// Acknowledgements of imported shared documents: after an import the cloud
// service is told which local order received the share. An acknowledgement
// that cannot be delivered waits in the open book's table
// `pending_share_ack` and is retried after every opening of a book, up to
// 20 attempts in all. Every step is logged on the standard-error log with
// the tag "[share-ack] ".
#include <optional>
#include <string>

#include "base/error.h"
#include "base/json.h"
#include "platform/stderr_log.h"

namespace orlu {

// The attempts after which a queued acknowledgement is given up.
inline constexpr int kShareAckMaxAttempts = 20;
// The bytes of an error text the queue keeps.
inline constexpr std::size_t kShareAckErrorBytes = 200;

// The share code of a link or a code: trimmed, only what follows the last
// "/s/", cut at the first "?" and the first "#", trimmed again.
std::string normalizeShareCode(const std::string& text);

// Whether the service's refusal of an acknowledgement is final.
bool isPermanentAckError(const std::string& message);

// Queues (or counts one more failure of) the acknowledgement of `share_code`
// in the open book; nothing without a book. The error text is kept up to
// its first 200 bytes, cut at a character boundary.
void enqueuePendingShareAck(const std::string& share_code, const std::string& received_order_no,
                            const std::string& error);
// Removes the code's row from the open book's queue; errors are ignored.
void removePendingShareAck(const std::string& share_code);

// Tells the service that the local order `received_order_no` received the
// share of `code_or_link`; queues it when that fails for a reason that is
// not final. Run as a background task after each import.
void ackShareReceived(const std::string& token, const std::string& code_or_link, const std::string& received_order_no);

// How many queued acknowledgements one retry sent, and how they went.
struct ShareAckRetry {
  int total = 0;
  int success = 0;
  int failed = 0;
};
ORLU_JSON_FIELDS(ShareAckRetry, total, success, failed)

// "未打开账套" without an open book; nothing without a saved login.
// Otherwise gives up rows tried 20 times, sends every other queued
// acknowledgement once and answers the counts.
[[nodiscard]] Result<std::optional<ShareAckRetry>> retry_pending_share_acks();

// The task form, whose answer nobody reads.
void retry_pending_share_ack_task();

// Sends the "[share-ack] " lines to `sink` instead of standard error
// while the object lives (tests read them).
class ScopedShareAckLogSink {
 public:
  explicit ScopedShareAckLogSink(platform::StderrLog::Sink sink);
  ~ScopedShareAckLogSink();
  ScopedShareAckLogSink(const ScopedShareAckLogSink&) = delete;
  ScopedShareAckLogSink& operator=(const ScopedShareAckLogSink&) = delete;
};

}  // namespace orlu
