/*
 * Tells the cloud that a received share was saved as a local order. Failed notices are kept in the
 * open book's pending_share_ack table for later retries. ackShareReceived normalizes the code and
 * sends once. On success it deletes the pending row; a network error or a non-final refusal
 * upserts it. retry_pending_share_acks first drops rows that reached kShareAckMaxAttempts, then
 * resends the rest in insertion order. Log lines go through a replaceable sink guarded by a mutex,
 * set and cleared by ScopedShareAckLogSink.
 */
#include "network/share_ack.h"

#include <fmt/format.h>

#include <array>
#include <mutex>
#include <string_view>
#include <utility>

#include "base/clock.h"
#include "base/json.h"
#include "base/text.h"
#include "books/current_book.h"
#include "cloud/cloud_client.h"
#include "cloud/session.h"
#include "network/mall_request.h"

namespace orlu {

namespace {

std::mutex sink_mu;
platform::StderrLog::Sink log_sink;

// The sink is copied under the lock and used outside it, so a slow sink does not block other
// callers. A concurrent reset does not affect a write already under way.
void ack_log(std::string_view message) {
  platform::StderrLog::Sink sink;
  {
    std::lock_guard lock(sink_mu);
    sink = log_sink;
  }
  platform::StderrLog("[share-ack] ", std::move(sink)).write(message);
}

// The outcome of one delivery of an acknowledgement.
enum class AckOutcome { kDelivered, kNetworkError, kRefused };
struct AckAttempt {
  AckOutcome outcome = AckOutcome::kDelivered;
  std::string error;  // the transport error or the service's message
};

// The code passes through mall_path_segment before it is joined into the path.
AckAttempt send_ack(const std::string& token, const std::string& code, const std::string& order_no) {
  Json body = {{"received_order_no", order_no}};
  auto reply = cloud::authPost(cloud::cloud_url("/api/share/ack/" + mall_path_segment(code)), body, token);
  if (!reply) return {AckOutcome::kNetworkError, reply.error().message};
  if (!reply->success) return {AckOutcome::kRefused, reply->message};
  return {AckOutcome::kDelivered, {}};
}

}  // namespace

ScopedShareAckLogSink::ScopedShareAckLogSink(platform::StderrLog::Sink sink) {
  std::lock_guard lock(sink_mu);
  log_sink = std::move(sink);
}

ScopedShareAckLogSink::~ScopedShareAckLogSink() {
  std::lock_guard lock(sink_mu);
  log_sink = nullptr;
}

// E.g. " …/s/AbC?x=1#top " trims, keeps what follows the last "/s/" (giving "AbC?x=1#top"), then
// cuts at '?' and '#', leaving "AbC". A bare code passes unchanged.
std::string normalizeShareCode(const std::string& text) {
  std::string code = trim_space(text);
  if (auto at = code.rfind("/s/"); at != std::string::npos) code.erase(0, at + 3);
  if (auto at = code.find('?'); at != std::string::npos) code.erase(at);
  if (auto at = code.find('#'); at != std::string::npos) code.erase(at);
  return trim_space(code);
}

// Substring match on the service's message; these three refusals cannot change on a retry, so they
// are not queued.
bool isPermanentAckError(const std::string& message) {
  static constexpr std::array<std::string_view, 3> kFinal = {"已被其他人接收", "不能接收自己分享", "分享不存在"};
  for (auto part : kFinal) {
    if (message.find(part) != std::string::npos) return true;
  }
  return false;
}

void enqueuePendingShareAck(const std::string& share_code, const std::string& received_order_no,
                            const std::string& error) {
  auto db = books::psiGetDB();
  if (!db) return;
  // A cut inside a character would leave text that is not UTF-8.
  std::string kept(cut_utf8(error, kShareAckErrorBytes));
  // The first failure inserts retry_count 1. Later ones add one and overwrite the order number,
  // error and time; this needs share_code to be unique.
  auto done = (*db)->Exec(
      "INSERT INTO pending_share_ack (share_code, received_order_no, retry_count, last_error, last_tried_at) "
      "VALUES (?, ?, 1, ?, ?) ON CONFLICT(share_code) DO UPDATE SET "
      "received_order_no = excluded.received_order_no, retry_count = retry_count + 1, "
      "last_error = excluded.last_error, last_tried_at = excluded.last_tried_at",
      {share_code, received_order_no, kept, local_datetime(now())});
  // A failed insert is only logged; the notice is then lost.
  if (!done) ack_log(fmt::format("enqueue pending failed code={}: {}", share_code, done.error().message));
}

void removePendingShareAck(const std::string& share_code) {
  auto db = books::psiGetDB();
  if (!db) return;
  (void)(*db)->Exec("DELETE FROM pending_share_ack WHERE share_code = ?", {share_code});
}

void ackShareReceived(const std::string& token, const std::string& code_or_link, const std::string& received_order_no) {
  std::string code = normalizeShareCode(code_or_link);
  if (code.empty()) {
    // The input is written as JSON text, so blank or whitespace-only input shows up quoted in the
    // log.
    ack_log(fmt::format("skip: empty code (input={})", to_text(Json(code_or_link))));
    return;
  }
  AckAttempt attempt = send_ack(token, code, received_order_no);
  switch (attempt.outcome) {
    case AckOutcome::kNetworkError:
      ack_log(fmt::format("network error code={} order_no={}: {}", code, received_order_no, attempt.error));
      enqueuePendingShareAck(code, received_order_no, attempt.error);
      break;
    case AckOutcome::kDelivered:
      ack_log(fmt::format("ok code={} order_no={}", code, received_order_no));
      removePendingShareAck(code);
      break;
    case AckOutcome::kRefused:
      ack_log(fmt::format("cloud rejected code={} order_no={}: {}", code, received_order_no, attempt.error));
      // A final refusal is not queued, and this branch leaves any existing pending row in place.
      if (!isPermanentAckError(attempt.error)) enqueuePendingShareAck(code, received_order_no, attempt.error);
      break;
  }
}

// No open book is an error. No saved login answers nullopt with nothing sent and no rows touched.
Result<std::optional<ShareAckRetry>> retry_pending_share_acks() {
  auto db = books::psiGetDB();
  if (!db) return fail("未打开账套");
  std::string token = cloud::loadSessionLocal();
  if (token.empty()) return std::nullopt;
  (void)(*db)->Exec("DELETE FROM pending_share_ack WHERE retry_count >= ?", {kShareAckMaxAttempts});
  auto rows = (*db)->Query("SELECT share_code, received_order_no FROM pending_share_ack ORDER BY id");
  if (!rows) return std::unexpected(rows.error());
  int delivered = 0;
  int failed = 0;
  for (const auto& row : *rows) {
    std::string code = row.get_text(0);
    std::string order_no = row.get_text(1);
    AckAttempt attempt = send_ack(token, code, order_no);
    if (attempt.outcome == AckOutcome::kDelivered) {
      removePendingShareAck(code);
      ++delivered;
      continue;
    }
    if (attempt.outcome == AckOutcome::kRefused && isPermanentAckError(attempt.error)) {
      removePendingShareAck(code);
    } else {
      // Requeuing adds one to retry_count, so each row that keeps failing is dropped on a later
      // run.
      enqueuePendingShareAck(code, order_no, attempt.error);
    }
    ++failed;
  }
  // Total counts every row sent, and final refusals removed above count as failed.
  const int total = static_cast<int>(rows->size());
  if (total > 0) ack_log(fmt::format("retry pending: total={} success={} failed={}", total, delivered, failed));
  return ShareAckRetry{total, delivered, failed};
}

// For scheduling; the result, including a missing book, is discarded.
void retry_pending_share_ack_task() { (void)retry_pending_share_acks(); }

}  // namespace orlu
