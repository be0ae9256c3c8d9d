/*
 * Peer statements are built from completed peer transfers and after that only have their status
 * changed. Generation reads the uncovered transfers of the period in one transaction and groups
 * them by exact peer name. For each peer it inserts a statement with a DZ number and one item row
 * per transfer. The item rows are what mark a transfer as covered, because the candidate query
 * leaves out any transfer that already has one. Listing uses the items only to count them, and
 * confirming or disputing rewrites the status column directly.
 */
#include "industry/digital/peer_statements.h"

#include <fmt/format.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "base/json.h"
#include "base/text.h"
#include "core/documents/numbering.h"
#include "db/database.h"
#include "db/queryer.h"
#include "db/tx_helpers.h"
#include "industry/action_params.h"

namespace orlu::industry::digital {

namespace {

inline constexpr const char* kNothingToState = "无可对账的调货单（该期间内需先完成调货单且未对账）";
inline constexpr const char* kOut = "out";

// These are stored status codes: generation writes 1 for pending, and the confirm and dispute
// actions write 2 and 3.
constexpr std::int64_t kConfirmedStatus = 2;
constexpr std::int64_t kDisputedStatus = 3;

// Any code other than 2 or 3 reads as pending, including 1 and the 0 that a null status becomes.
std::string status_text(std::int64_t status) {
  if (status == kConfirmedStatus) return "confirmed";
  if (status == kDisputedStatus) return "disputed";
  return "pending";
}

// One uncovered transfer as generation groups it. out is true only when the direction is exactly
// "out"; every other direction, empty included, counts as in.
struct Candidate {
  std::int64_t id = 0;
  bool out = false;
  double total = 0;
};

}  // namespace

// Formats the count that generate_peer_statement answers.
std::string statements_made_text(const int& made) { return fmt::format("已生成 {} 张对账单", made); }

Result<std::vector<PeerStatement>> list_peer_statements(db::Database& db, const SearchText& p) {
  const std::string& search = p.search;
  // The search is bound twice. ?1 is the search as given, so an empty search keeps every row. ?2
  // is like_pattern's form, matched with backslash as the escape character.
  auto rows = db.Query(
      "SELECT s.id, s.statement_no, COALESCE(s.peer_name, ''), COALESCE(s.period_start, ''), "
      "COALESCE(s.period_end, ''), COALESCE(s.total_out_amount, 0), COALESCE(s.total_in_amount, 0), "
      "COALESCE(s.net_amount, 0), (SELECT COUNT(*) FROM peer_statement_item i WHERE i.statement_id = s.id), "
      "COALESCE(s.status, 0), COALESCE(s.remark, ''), COALESCE(s.created_at, '') FROM peer_statement s "
      "WHERE ?1 = '' OR s.peer_name LIKE ?2 ESCAPE '\\' ORDER BY s.id DESC",
      {search, like_pattern(search)});
  if (!rows) return std::unexpected(rows.error());
  std::vector<PeerStatement> list;
  for (const auto& r : *rows) {
    // The stored net_amount is exposed as balance, and the numeric status is turned into its text.
    list.push_back(PeerStatement{
        .id = r.get_int(0),
        .statement_no = r.get_text(1),
        .peer_name = r.get_text(2),
        .period_start = r.get_text(3),
        .period_end = r.get_text(4),
        .total_out_amount = r.get_double(5),
        .total_in_amount = r.get_double(6),
        .balance = r.get_double(7),
        .item_count = r.get_int(8),
        .status = status_text(r.get_int(9)),
        .remark = r.get_text(10),
        .created_at = r.get_text(11),
    });
  }
  return list;
}

Result<int> generate_peer_statement(db::Database& db, const StatementRequest& p) {
  // The request is copied so the defaults below can be filled in without changing the caller's
  // object.
  StatementRequest params = p;
  const std::string today = local_date(now());
  // Today's first eight characters followed by "01" give the first of the month when local_date
  // writes year, month and day separated by dashes.
  if (params.period_start.empty()) params.period_start = today.substr(0, 8) + "01";
  if (params.period_end.empty()) params.period_end = today;

  // Completed transfers of the period that no statement covers yet, read in
  // the writing transaction: a generation running at the same time has
  // either committed its statements before, or waits until this one has.
  int made = 0;
  auto done = db::in_transaction(db, [&](db::Tx& tx) -> Status {
    made = 0;
    // BETWEEN compares the dates as text and includes both ends. An empty ?3 takes every peer.
    auto rows = tx.Query(
        "SELECT t.id, t.peer_name, COALESCE(t.direction, ''), COALESCE(t.total_amount, 0) FROM peer_transfer t "
        "WHERE t.status = 2 AND t.transfer_date BETWEEN ?1 AND ?2 AND (?3 = '' OR t.peer_name = ?3) "
        "AND NOT EXISTS (SELECT 1 FROM peer_statement_item i WHERE i.peer_transfer_id = t.id) ORDER BY t.id",
        {params.period_start, params.period_end, params.peer_name});
    if (!rows) return std::unexpected(rows.error());
    // An empty candidate set is a failure rather than a count of 0.
    if (rows->empty()) return fail(kNothingToState);

    // Peers are told apart by their exact names.
    std::map<std::string, std::vector<Candidate>> by_peer;
    // std::map orders the peers by name, so their statements are numbered in that order.
    for (const auto& r : *rows) {
      by_peer[r.get_text(1)].push_back({.id = r.get_int(0), .out = r.get_text(2) == kOut, .total = r.get_double(3)});
    }

    for (const auto& [peer, transfers] : by_peer) {
      double out = 0;
      double in = 0;
      // Each total is added to out or to in according to its flag. Outgoing 500 and 300 with
      // incoming 200 give out 800, in 200 and net 600.
      for (const auto& t : transfers) (t.out ? out : in) += t.total;
      // Read in this transaction, so the statements made just before count.
      const std::string number = core::next_stored_number(tx, "DZ", "peer_statement", "statement_no");
      // New statements start pending (1), and net_amount is out minus in.
      auto inserted = tx.Exec(
          "INSERT INTO peer_statement (statement_no, peer_name, period_start, period_end, total_out_amount, "
          "total_in_amount, net_amount, status) VALUES (?, ?, ?, ?, ?, ?, ?, 1)",
          {number, peer, params.period_start, params.period_end, out, in, out - in});
      // A peer whose statement cannot be written is left for a later run.
      if (!inserted) continue;
      // Each item records its transfer and that transfer's amount, and this row is what the NOT
      // EXISTS above uses to exclude the transfer from later runs. Unlike the statement insert, a
      // failing item insert aborts the whole generation.
      for (const auto& t : transfers) {
        ORLU_RETURN_IF_ERROR(
            db::run(tx, "INSERT INTO peer_statement_item (statement_id, peer_transfer_id, amount) VALUES (?, ?, ?)",
                    {inserted->last_insert_id, t.id, t.total}));
      }
      // A statement is counted only after it and all of its items have been written.
      ++made;
    }
    return {};
  });
  if (!done) return std::unexpected(done.error());
  return made;
}

Status confirm_peer_statement(db::Database& db, const RecordId& p) {
  if (p.id == 0) return fail(ErrorKind::invalid_input, kInvalidId);
  // The update ignores the current status; an id without a row simply matches nothing.
  return db::run(db, "UPDATE peer_statement SET status = ? WHERE id = ?", {kConfirmedStatus, p.id});
}

Status dispute_peer_statement(db::Database& db, const DisputeParams& p) {
  if (p.id == 0) return fail(ErrorKind::invalid_input, kInvalidId);
  // The reason replaces any earlier remark.
  return db::run(db, "UPDATE peer_statement SET status = ?, remark = ? WHERE id = ?",
                 {kDisputedStatus, p.reason, p.id});
}

}  // namespace orlu::industry::digital
