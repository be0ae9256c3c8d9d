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

// The columns each adverse-event list reads, in SELECT order. adverse_event_of reads rows by these
// names, so a name added here needs a matching read there, and the array's count of 17 must be
// raised with it.
constexpr std::array<const char*, 17> kReportColumns = {
    "id",          "report_no",     "product_id", "product_name", "reg_no",       "batch_no",
    "customer_id", "customer_name", "event_date", "event_desc",   "injury_level", "initial_action",
    "report_date", "report_to",     "follow_up",  "status",       "created_at",
};

// Fills each field from the column of the same name. It relies on kReportColumns selecting every
// name read here.
AdverseEvent adverse_event_of(const db::Row& r) {
  return {.id = r.get_int("id"),
          .report_no = r.get_text("report_no"),
          .product_id = r.get_int("product_id"),
          .product_name = r.get_text("product_name"),
          .reg_no = r.get_text("reg_no"),
          .batch_no = r.get_text("batch_no"),
          .customer_id = r.get_int("customer_id"),
          .customer_name = r.get_text("customer_name"),
          .event_date = r.get_text("event_date"),
          .event_desc = r.get_text("event_desc"),
          .injury_level = r.get_text("injury_level"),
          .initial_action = r.get_text("initial_action"),
          .report_date = r.get_text("report_date"),
          .report_to = r.get_text("report_to"),
          .follow_up = r.get_text("follow_up"),
          .status = r.get_text("status"),
          .created_at = r.get_text("created_at")};
}

}  // namespace

// Lists reports newest first by id, at most kComplianceListLimit (200). The SQL is static, so it
// is built once, on the first call.
Result<std::vector<AdverseEvent>> ListAdverseEvents(db::Database& db) {
  static const std::string sql =
      compliance::select_columns(kReportColumns, "gsp_adverse_event ORDER BY id DESC LIMIT ?");
  return compliance::records_of(db, sql, {compliance::kComplianceListLimit}, adverse_event_of);
}

// Works on a copy so that defaults can be filled in: event_date is required, an empty status
// becomes "draft" and an empty injury_level becomes "none". A nonzero id rewrites that report; an
// id of 0 inserts a new report with a freshly drawn number.
Result<Saved> SaveAdverseEvent(db::Database& db, const ReportRecord& report) {
  auto r = report;
  if (r.event_date.empty()) return missing("event_date");
  if (r.status.empty()) r.status = "draft";
  if (r.injury_level.empty()) r.injury_level = "none";
  // Any nonzero id, negative ones included, takes the update path. The report number and
  // created_at are not in the SET list.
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
  // Declared outside the lambda so that the number drawn inside it is still available to added()
  // after the transaction ends.
  std::string report_no;
  // Drawing the next number and inserting the row run in one transaction, so the number and the
  // report are written together.
  auto done = db::in_transaction(db, [&](db::Tx& tx) -> Status {
    auto drawn = next_record_no(tx, "gsp_adverse_event");
    // A failed draw ends the transaction with the draw's own error, before any insert is tried.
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
  // Hands back the transaction's outcome together with the number drawn for the new report.
  return added(done, report_no);
}

}  // namespace orlu::industry::eyewear
