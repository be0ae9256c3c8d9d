#pragma once
// Prescriptions and the eyewear profile of a member. Members are the
// membership's members (`vip_member.id`) in `customer_id`.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"
#include "industry/eyewear/common.h"

namespace orlu::industry::eyewear {

struct Prescription {
  std::int64_t id = 0;
  std::int64_t customer_id = 0;
  std::string optometrist;
  std::string rx_date;
  double od_sph = 0;
  double od_cyl = 0;
  std::int64_t od_axis = 0;
  double od_pd = 0;
  double od_ph = 0;
  double od_add = 0;
  std::string od_va;
  double os_sph = 0;
  double os_cyl = 0;
  std::int64_t os_axis = 0;
  double os_pd = 0;
  double os_ph = 0;
  double os_add = 0;
  std::string os_va;
  double total_pd = 0;
  std::string dominant_eye;
  std::string purpose;
  std::string remark;
  std::string rx_type;
  double od_bc = 0;
  double od_dia = 0;
  double od_cl_sph = 0;
  double os_bc = 0;
  double os_dia = 0;
  double os_cl_sph = 0;
  std::string contact_brand;
};
ORLU_ACTION_PARAMS(Prescription, id, customer_id, optometrist, rx_date, od_sph, od_cyl, od_axis, od_pd, od_ph, od_add,
                   od_va, os_sph, os_cyl, os_axis, os_pd, os_ph, os_add, os_va, total_pd, dominant_eye, purpose, remark,
                   rx_type, od_bc, od_dia, od_cl_sph, os_bc, os_dia, os_cl_sph, contact_brand)

struct PrescriptionFilter {
  std::int64_t customer_id = 0;
  std::string keyword;
};
ORLU_ACTION_PARAMS(PrescriptionFilter, customer_id, keyword)

struct CustomerId {
  std::int64_t customer_id = 0;
};
ORLU_ACTION_PARAMS(CustomerId, customer_id)

struct EyewearProfile {
  std::int64_t customer_id = 0;
  std::string occupation;
  std::string next_review_date;
  std::int64_t review_interval_months = 0;
  std::string preferred_brand;
  std::string allergy_notes;
  std::string remark;
};
ORLU_ACTION_PARAMS(EyewearProfile, customer_id, occupation, next_review_date, review_interval_months, preferred_brand,
                   allergy_notes, remark)

// The prescriptions, newest date first, with the member's name and phone;
// narrowed to one member (`customer_id` > 0) and to a `keyword` found in the
// number, the optometrist or the member's name or phone; at most 200.
Result<Rows> listPrescriptions(db::Database& db, const PrescriptionFilter& params);
// Saves a prescription: a new one gets the day's next number and refreshes
// the member's profile; an existing one is rewritten.
Result<Saved> savePrescription(db::Database& db, const Prescription& params);
// Deletes a prescription; the profile keeps its last prescription.
Status deletePrescription(db::Database& db, const RecordId& params);
// A member's eyewear profile as the page reads it: the member's birthday and
// gender (empty and 0 for a member that cannot be read), and the profile's
// own fields when there is a profile. Written without the profile's keys
// when there is none.
struct ProfileFields {
  std::int64_t id = 0;
  std::string occupation;
  std::string last_rx_date;
  std::string last_rx_od;
  std::string last_rx_os;
  std::string next_review_date;
  std::int64_t review_interval_months = 12;
  std::string preferred_brand;
  std::string allergy_notes;
  std::string remark;
};
struct CustomerEyewear {
  std::int64_t customer_id = 0;
  std::string birthday;
  std::int64_t gender = 0;
  std::optional<ProfileFields> profile;
};
// {"id", "customer_id", "birthday", "gender", "occupation", ...} with a
// profile; {"customer_id", "birthday", "gender"} without one.
void to_json(Json& j, const CustomerEyewear& c);

Result<CustomerEyewear> getCustomerEyewear(db::Database& db, const CustomerId& params);
// Writes the profile's own fields, creating the profile when it is missing.
Status saveCustomerEyewear(db::Database& db, const EyewearProfile& params);

// The profile after a new prescription: the prescription's date and per-eye
// texts ("-2.50/-0.75×180"), the next review one interval (12 months for a
// new profile) after that date, and the review follow-up back to "pending".
// A failure leaves the profile as it was and is not reported.
void updateCustomerLastRx(db::Queryer& db, std::int64_t customer_id, std::string_view rx_date, std::int64_t od_axis,
                          std::int64_t os_axis, double od_sph, double od_cyl, double os_sph, double os_cyl);

// One eye's text in the profile: sphere and cylinder with two decimals, then
// "×" and the axis.
std::string eye_text(double sph, double cyl, std::int64_t axis);

}  // namespace orlu::industry::eyewear
