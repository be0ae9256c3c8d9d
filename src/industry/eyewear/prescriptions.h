#pragma once
// Prescriptions and the eyewear profile of a member. Members are the
// membership's members (`vip_member.id`) in `customer_id`.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"
#include "industry/eyewear/common.h"

namespace orlu::industry::eyewear {

// The prescriptions, newest date first, with the member's name and phone;
// narrowed to one member (`customer_id` > 0) and to a `keyword` found in the
// number, the optometrist or the member's name or phone; at most 200.
Result<Json> listPrescriptions(db::Database& db, const std::string& params);
// Saves a prescription: a new one gets the day's next number and refreshes
// the member's profile; an existing one is rewritten.
Result<Saved> savePrescription(db::Database& db, const std::string& params);
// Deletes a prescription; the profile keeps its last prescription.
Status deletePrescription(db::Database& db, const std::string& params);
// The member's birthday and gender with the profile's fields, when there is
// one (without a profile only `customer_id`, `birthday` and `gender`).
Result<Json> getCustomerEyewear(db::Database& db, const std::string& params);
// Writes the profile's own fields, creating the profile when it is missing.
Status saveCustomerEyewear(db::Database& db, const std::string& params);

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
