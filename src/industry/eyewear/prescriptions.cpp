/*
 * Stores prescriptions and each member's eyewear profile. A new prescription gets its RX number
 * inside the insert's transaction. Only after that commits does updateCustomerLastRx copy the date
 * and both eyes' powers into the profile and move the next review date forward; editing an
 * existing prescription leaves the profile alone. saveCustomerEyewear saves the profile's own
 * fields and leaves the last-prescription fields to updateCustomerLastRx. getCustomerEyewear reads
 * the profile together with the member's birthday and gender.
 */
#include "industry/eyewear/prescriptions.h"

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <utility>

#include "base/clock.h"
#include "base/dates.h"
#include "base/text.h"
#include "db/tx_helpers.h"
#include "industry/eyewear/common.h"
#include "industry/eyewear/numbering.h"

namespace orlu::industry::eyewear {

namespace {

constexpr const char* kRxDateInvalid = "验光日期无效";
constexpr int kListLimit = 200;

// The record's values in the order of its columns in the table.
db::Params record_values(const Prescription& p) {
  // This order must match both the UPDATE's SET list and the INSERT's columns after rx_no, so
  // adding a field means changing all three in step.
  return {p.customer_id, p.optometrist, p.rx_date,      p.od_sph,    p.od_cyl,       p.od_axis, p.od_pd, p.od_ph,
          p.od_add,      p.od_va,       p.os_sph,       p.os_cyl,    p.os_axis,      p.os_pd,   p.os_ph, p.os_add,
          p.os_va,       p.total_pd,    p.dominant_eye, p.purpose,   p.remark,       p.rx_type, p.od_bc, p.od_dia,
          p.od_cl_sph,   p.os_bc,       p.os_dia,       p.os_cl_sph, p.contact_brand};
}

// Columns that older books added later may be NULL; they read as the
// column's default.
constexpr const char* kListSql = R"(SELECT p.id, p.rx_no, p.customer_id,
    COALESCE(m.name, '') AS member_name, COALESCE(m.phone, '') AS member_phone,
    COALESCE(p.optometrist, '') AS optometrist, COALESCE(p.rx_date, '') AS rx_date,
    CAST(COALESCE(p.od_sph, 0) AS REAL) AS od_sph, CAST(COALESCE(p.od_cyl, 0) AS REAL) AS od_cyl,
    CAST(COALESCE(p.od_axis, 0) AS INTEGER) AS od_axis, CAST(COALESCE(p.od_pd, 0) AS REAL) AS od_pd,
    CAST(COALESCE(p.od_ph, 0) AS REAL) AS od_ph, CAST(COALESCE(p.od_add, 0) AS REAL) AS od_add,
    COALESCE(p.od_va, '') AS od_va,
    CAST(COALESCE(p.os_sph, 0) AS REAL) AS os_sph, CAST(COALESCE(p.os_cyl, 0) AS REAL) AS os_cyl,
    CAST(COALESCE(p.os_axis, 0) AS INTEGER) AS os_axis, CAST(COALESCE(p.os_pd, 0) AS REAL) AS os_pd,
    CAST(COALESCE(p.os_ph, 0) AS REAL) AS os_ph, CAST(COALESCE(p.os_add, 0) AS REAL) AS os_add,
    COALESCE(p.os_va, '') AS os_va,
    CAST(COALESCE(p.total_pd, 0) AS REAL) AS total_pd, COALESCE(p.dominant_eye, '') AS dominant_eye,
    COALESCE(p.purpose, '') AS purpose, COALESCE(p.remark, '') AS remark, COALESCE(p.created_at, '') AS created_at,
    COALESCE(p.rx_type, 'frame') AS rx_type,
    CAST(COALESCE(p.od_bc, 0) AS REAL) AS od_bc, CAST(COALESCE(p.od_dia, 0) AS REAL) AS od_dia,
    CAST(COALESCE(p.od_cl_sph, 0) AS REAL) AS od_cl_sph,
    CAST(COALESCE(p.os_bc, 0) AS REAL) AS os_bc, CAST(COALESCE(p.os_dia, 0) AS REAL) AS os_dia,
    CAST(COALESCE(p.os_cl_sph, 0) AS REAL) AS os_cl_sph,
    COALESCE(p.contact_brand, '') AS contact_brand
FROM prescription p
LEFT JOIN vip_member m ON m.id = p.customer_id
WHERE (?1 <= 0 OR p.customer_id = ?1)
  AND (?2 = '' OR p.rx_no LIKE ?4 ESCAPE '\' OR p.optometrist LIKE ?4 ESCAPE '\'
       OR m.name LIKE ?4 ESCAPE '\' OR m.phone LIKE ?4 ESCAPE '\')
ORDER BY p.rx_date DESC, p.id DESC
LIMIT ?3)";

}  // namespace

// Gives two decimals per power and the axis as a whole number; for example -1.25, -0.5 and 180
// give "-1.25/-0.50×180".
std::string eye_text(double sph, double cyl, std::int64_t axis) {
  return fmt::format("{:.2f}/{:.2f}×{}", sph, cyl, axis);
}

// Exec's result is discarded, so a failed profile update never reaches the caller. A new profile
// counts 12 months, while an existing one uses its own interval (6 months from 2024-03-15 gives
// 2024-09-15). Every update resets the review status to pending and blanks who changed it and
// when.
void updateCustomerLastRx(db::Queryer& db, std::int64_t customer_id, std::string_view rx_date, std::int64_t od_axis,
                          std::int64_t os_axis, double od_sph, double od_cyl, double os_sph, double os_cyl) {
  // The months are added by the database, which normalises the day
  // (2024-02-29 + 12 months = 2025-03-01). The latest saved prescription is
  // the last one, whatever its date.
  (void)db.Exec(
      R"(INSERT INTO customer_eyewear (customer_id, last_rx_date, last_rx_od, last_rx_os, next_review_date, updated_at)
VALUES (?1, ?2, ?3, ?4, date(?2, '+12 months'), datetime('now', 'localtime'))
ON CONFLICT(customer_id) DO UPDATE SET
    last_rx_date = excluded.last_rx_date,
    last_rx_od = excluded.last_rx_od,
    last_rx_os = excluded.last_rx_os,
    next_review_date = date(excluded.last_rx_date, COALESCE(customer_eyewear.review_interval_months, 12) || ' months'),
    review_status = 'pending',
    review_status_by = '',
    review_status_at = '',
    updated_at = excluded.updated_at)",
      {customer_id, rx_date, eye_text(od_sph, od_cyl, od_axis), eye_text(os_sph, os_cyl, os_axis)});
}

Result<Rows> listPrescriptions(db::Database& db, const PrescriptionFilter& filter) {
  // ?2 is the raw keyword, used only for the empty test, and ?4 is its LIKE pattern with '\' as
  // the escape. A customer_id of 0 or less lists every member.
  return rows_of(db, kListSql, {filter.customer_id, filter.keyword, kListLimit, like_pattern(filter.keyword)});
}

Result<Saved> savePrescription(db::Database& db, const Prescription& prescription) {
  // Copied so that defaults can be filled in without changing the caller's value.
  auto rx = prescription;
  if (rx.customer_id == 0) return missing("customer_id");
  // A blank date becomes today's local date; any given date must pass is_ymd.
  if (rx.rx_date.empty()) rx.rx_date = local_date(now());
  // The next review is counted from this date: a typo would leave the
  // profile without one.
  if (!is_ymd(rx.rx_date)) return fail(ErrorKind::invalid_input, kRxDateInvalid);
  // A blank type is saved as "frame", the same value the list shows for NULL.
  if (rx.rx_type.empty()) rx.rx_type = "frame";

  // An edit rewrites every field, the customer included, and does not refresh the profile or its
  // review date.
  if (rx.id != 0) {
    auto values = record_values(rx);
    values.push_back(rx.id);
    auto done = db::run(db, R"(UPDATE prescription SET
    customer_id = ?, optometrist = ?, rx_date = ?, od_sph = ?, od_cyl = ?, od_axis = ?, od_pd = ?, od_ph = ?,
    od_add = ?, od_va = ?, os_sph = ?, os_cyl = ?, os_axis = ?, os_pd = ?, os_ph = ?, os_add = ?, os_va = ?,
    total_pd = ?, dominant_eye = ?, purpose = ?, remark = ?, rx_type = ?, od_bc = ?, od_dia = ?, od_cl_sph = ?,
    os_bc = ?, os_dia = ?, os_cl_sph = ?, contact_brand = ?
WHERE id = ?)",
                        values);
    return rewritten(done);
  }

  // The number is drawn and the row inserted in one transaction, as next_record_no requires.
  auto done = db::in_transaction(db, [&](db::Tx& tx) -> Status {
    auto rx_no = next_record_no(tx, "prescription");
    if (!rx_no) return std::unexpected(rx_no.error());
    auto values = record_values(rx);
    // rx_no heads the INSERT's column list, so it goes in front of the record values.
    values.insert(values.begin(), *rx_no);
    return db::run(tx, R"(INSERT INTO prescription (rx_no, customer_id, optometrist, rx_date, od_sph, od_cyl,
    od_axis, od_pd, od_ph, od_add, od_va, os_sph, os_cyl, os_axis, os_pd, os_ph, os_add, os_va, total_pd,
    dominant_eye, purpose, remark, rx_type, od_bc, od_dia, od_cl_sph, os_bc, os_dia, os_cl_sph, contact_brand)
VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))",
                   values);
  });
  if (!done) return std::unexpected(done.error());
  // Runs after the commit and outside the transaction. The prescription stays saved whatever
  // happens here.
  updateCustomerLastRx(db, rx.customer_id, rx.rx_date, rx.od_axis, rx.os_axis, rx.od_sph, rx.od_cyl, rx.os_sph,
                       rx.os_cyl);
  // Only added is set; the new row's id is not looked up.
  return Saved{.added = true};
}

Status deletePrescription(db::Database& db, const RecordId& p) {
  return db::run(db, "DELETE FROM prescription WHERE id = ?", {p.id});
}

// Without a profile only the three member fields are written, so the JSON has no id and no profile
// keys. With a profile those keys are added.
void to_json(Json& j, const CustomerEyewear& c) {
  if (!c.profile) {
    j = Json{{"customer_id", c.customer_id}, {"birthday", c.birthday}, {"gender", c.gender}};
    return;
  }
  const auto& f = *c.profile;
  j = Json{
      {"id", f.id},
      {"customer_id", c.customer_id},
      {"birthday", c.birthday},
      {"gender", c.gender},
      {"occupation", f.occupation},
      {"last_rx_date", f.last_rx_date},
      {"last_rx_od", f.last_rx_od},
      {"last_rx_os", f.last_rx_os},
      {"next_review_date", f.next_review_date},
      {"review_interval_months", f.review_interval_months},
      {"preferred_brand", f.preferred_brand},
      {"allergy_notes", f.allergy_notes},
      {"remark", f.remark},
  };
}

Result<CustomerEyewear> getCustomerEyewear(db::Database& db, const CustomerId& p) {
  if (p.customer_id == 0) return missing("customer_id");

  // A member that cannot be read counts as a missing one.
  CustomerEyewear found{.customer_id = p.customer_id, .birthday = {}, .gender = 0, .profile = std::nullopt};
  auto member = db.QueryRow(
      "SELECT COALESCE(birthday, '') AS birthday, CAST(COALESCE(gender, 0) AS INTEGER) AS gender "
      "FROM vip_member WHERE id = ?",
      {p.customer_id});
  // A read error and a missing member both leave birthday empty and gender 0.
  if (member && *member) {
    found.birthday = (*member)->get_text("birthday");
    found.gender = (*member)->get_int("gender");
  }

  auto profile = db.QueryRow(
      R"(SELECT id, COALESCE(occupation, '') AS occupation, COALESCE(last_rx_date, '') AS last_rx_date,
    COALESCE(last_rx_od, '') AS last_rx_od, COALESCE(last_rx_os, '') AS last_rx_os,
    COALESCE(next_review_date, '') AS next_review_date,
    CAST(COALESCE(review_interval_months, 12) AS INTEGER) AS review_interval_months,
    COALESCE(preferred_brand, '') AS preferred_brand, COALESCE(allergy_notes, '') AS allergy_notes,
    COALESCE(remark, '') AS remark
FROM customer_eyewear WHERE customer_id = ?)",
      {p.customer_id});
  // With no profile row, or an error reading it, the member fields come back with profile empty.
  if (!profile || !*profile) return found;
  const auto& row = **profile;
  found.profile = ProfileFields{
      .id = row.get_int("id"),
      .occupation = row.get_text("occupation"),
      .last_rx_date = row.get_text("last_rx_date"),
      .last_rx_od = row.get_text("last_rx_od"),
      .last_rx_os = row.get_text("last_rx_os"),
      .next_review_date = row.get_text("next_review_date"),
      .review_interval_months = row.get_int("review_interval_months"),
      .preferred_brand = row.get_text("preferred_brand"),
      .allergy_notes = row.get_text("allergy_notes"),
      .remark = row.get_text("remark"),
  };
  return found;
}

Status saveCustomerEyewear(db::Database& db, const EyewearProfile& profile) {
  auto p = profile;
  if (p.customer_id == 0) return missing("customer_id");
  // An interval of 0 is saved as 12, the same default the reader and updateCustomerLastRx fall
  // back to.
  if (p.review_interval_months == 0) p.review_interval_months = 12;
  // The last prescription and the review follow-up are not this save's.
  auto done = db::run(db, R"(INSERT INTO customer_eyewear (customer_id, occupation, next_review_date,
    review_interval_months, preferred_brand, allergy_notes, remark, updated_at)
VALUES (?, ?, ?, ?, ?, ?, ?, datetime('now', 'localtime'))
ON CONFLICT(customer_id) DO UPDATE SET
    occupation = excluded.occupation,
    next_review_date = excluded.next_review_date,
    review_interval_months = excluded.review_interval_months,
    preferred_brand = excluded.preferred_brand,
    allergy_notes = excluded.allergy_notes,
    remark = excluded.remark,
    updated_at = excluded.updated_at)",
                      {p.customer_id, p.occupation, p.next_review_date, p.review_interval_months, p.preferred_brand,
                       p.allergy_notes, p.remark});
  return done;
}

}  // namespace orlu::industry::eyewear
