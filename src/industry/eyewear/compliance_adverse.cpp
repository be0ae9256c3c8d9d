// Adverse-event reports: what happened with which product to which customer,
// and how it was followed up.
#include <array>
#include <cstdint>
#include <string>

#include "base/clock.h"
#include "db/tx_helpers.h"
#include "industry/eyewear/common.h"
#include "industry/eyewear/compliance.h"
#include "industry/eyewear/compliance_rows.h"
#include "industry/eyewear/numbering.h"

namespace orlu::industry::eyewear {

namespace {

using enum compliance::ColumnKind;

constexpr std::array<compliance::Column, 17> kReportColumns = {{
    {"id", kInteger},
    {"report_no", kText},
    {"product_id", kInteger},
    {"product_name", kText},
    {"reg_no", kText},
    {"batch_no", kText},
    {"customer_id", kInteger},
    {"customer_name", kText},
    {"event_date", kText},
    {"event_desc", kText},
    {"injury_level", kText},
    {"initial_action", kText},
    {"report_date", kText},
    {"report_to", kText},
    {"follow_up", kText},
    {"status", kText},
    {"created_at", kText},
}};

// The report number is the save's own and never sent.
struct ReportRecord {
  std::int64_t id = 0;
  std::int64_t product_id = 0;
  std::string product_name;
  std::string reg_no;
  std::string batch_no;
  std::int64_t customer_id = 0;
  std::string customer_name;
  std::string event_date;
  std::string event_desc;
  std::string injury_level;
  std::string initial_action;
  std::string report_date;
  std::string report_to;
  std::string follow_up;
  std::string status;
};
ORLU_ACTION_PARAMS(ReportRecord, id, product_id, product_name, reg_no, batch_no, customer_id, customer_name, event_date,
                   event_desc, injury_level, initial_action, report_date, report_to, follow_up, status)

}  // namespace

Result<Json> ListAdverseEvents(db::Database& db, const std::string&) {
  static const std::string sql =
      compliance::select_columns(kReportColumns, "gsp_adverse_event ORDER BY id DESC LIMIT ?");
  return compliance::typed_list(db, kReportColumns, sql, {compliance::kComplianceListLimit});
}

Result<Saved> SaveAdverseEvent(db::Database& db, const std::string& params) {
  auto r = read_params<ReportRecord>(params);
  if (r.event_date.empty()) return missing("event_date");
  if (r.status.empty()) r.status = "draft";
  if (r.injury_level.empty()) r.injury_level = "none";
  if (r.id != 0) {
    // The report keeps the number it was given.
    return rewritten(db::run(
        db,
        "UPDATE gsp_adverse_event SET product_id = ?, product_name = ?, reg_no = ?, batch_no = ?, "
        "customer_id = ?, customer_name = ?, event_date = ?, event_desc = ?, injury_level = ?, "
        "initial_action = ?, report_date = ?, report_to = ?, follow_up = ?, status = ? WHERE id = ?",
        {r.product_id, r.product_name, r.reg_no, r.batch_no, r.customer_id, r.customer_name, r.event_date, r.event_desc,
         r.injury_level, r.initial_action, r.report_date, r.report_to, r.follow_up, r.status, r.id}));
  }
  std::string report_no;
  auto done = db::in_transaction(db, [&](db::Tx& tx) -> Status {
    auto drawn = next_record_no(tx, "gsp_adverse_event");
    if (!drawn) return std::unexpected(drawn.error());
    report_no = *drawn;
    return db::run(
        tx,
        "INSERT INTO gsp_adverse_event (report_no, product_id, product_name, reg_no, batch_no, "
        "customer_id, customer_name, event_date, event_desc, injury_level, initial_action, report_date, "
        "report_to, follow_up, status) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {report_no, r.product_id, r.product_name, r.reg_no, r.batch_no, r.customer_id, r.customer_name, r.event_date,
         r.event_desc, r.injury_level, r.initial_action, r.report_date, r.report_to, r.follow_up, r.status});
  });
  return added(done, report_no);
}

}  // namespace orlu::industry::eyewear
