#pragma once
// Partners: the one list of the book's trading parties. A partner has any
// number of partner types; orders name their party by partner id. After every
// save a background task offers the partner to the partner-contacts
// application as a contact; the save never waits for it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "core/master_data/master_data.h"
#include "db/database.h"

namespace orlu::core {

struct PsiPartner {
  std::int64_t id = 0;
  std::string code;  // "P%04d" of the highest id + 1 when a new partner has none
  std::string name;
  std::string contact;  // contact person
  std::string phone;
  std::string address;
  std::string remark;
  std::int64_t status = 0;  // 1 active, 0 disabled
  std::string created_at;
  std::vector<std::int64_t> type_ids;
  std::vector<std::string> type_names;
};
ORLU_JSON_FIELDS(PsiPartner, id, code, name, contact, phone, address, remark, status, created_at, type_ids, type_names)

// A partner's types, by the type's sort order, then id; both empty when
// they cannot be read.
struct PartnerTypeList {
  std::vector<std::int64_t> ids;
  std::vector<std::string> names;
};
PartnerTypeList partnerTypes(db::Queryer& q, std::int64_t partner_id);

// Links the partner to the type; an existing link remains.
[[nodiscard]] Status link_partner_type(db::Queryer& q, std::int64_t partner_id, std::int64_t type_id);

// Replaces the partner's type links with one per id above 0 (repeats ignored).
[[nodiscard]] Status setPartnerTypes(db::Queryer& q, std::int64_t partner_id,
                                     const std::vector<std::int64_t>& type_ids);

// The partner with exactly `name` (any status), else a new one (code
// "P%04d", remark "由分享/接口自动创建", active); linked to the type of
// `type_code` when that type exists. 0 for an empty name or when the partner
// can be neither found nor created. Starts no contact offer. On the book's
// handle all of it runs in one write transaction of its own.
std::int64_t findOrCreatePartner(db::Queryer& q, const std::string& name, std::string_view type_code);

// The code of a new partner without one: "P%04d" of the highest id + 1.
[[nodiscard]] Result<std::string> next_partner_code(db::Queryer& q);

// Writes the partner row: an existing one (id not 0) as sent; a new one
// active when sent with status 0, with next_partner_code when its code is
// empty, and its new id put into `partner`.
[[nodiscard]] Status write_partner_row(db::Queryer& q, PsiPartner& partner);

// Partners newest first, no limit; `type_id` above 0 keeps those linked to
// it; a non-empty keyword must match name, code or phone with LIKE ("%" and
// "_" literally). Types are not read.
[[nodiscard]] Result<std::vector<PsiPartner>> query_partners(db::Queryer& q, const std::string& keyword,
                                                             std::int64_t type_id);

// query_partners with the types of every listed partner, read in one query.
[[nodiscard]] Result<std::vector<PsiPartner>> list_partners(db::Database& db, const std::string& keyword,
                                                            std::int64_t type_id);
// The row and its type links in one transaction; then the event of the saved
// partner (the contact offer) with the partner's type names and "psi" as
// tags. The record as saved, with the event's warnings.
[[nodiscard]] Result<Saved<PsiPartner>> save_partner(db::Database& db, const PsiPartner& partner);
// Refused while any sales or purchase order names the partner.
[[nodiscard]] Result<Committed> delete_partner(db::Database& db, std::int64_t id);
// setPartnerTypes in a transaction of its own, for a partner id above 0.
[[nodiscard]] Status assign_partner_types(db::Database& db, std::int64_t partner_id,
                                          const std::vector<std::int64_t>& type_ids);

}  // namespace orlu::core
