#pragma once
// Members exchanged as CSV text: the export of every member and the import
// that creates or updates members and books the differences of stored value
// and points on the cloud service as adjustments.
//
// Both reach the book through psiVipDB and need "vip.edit".
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"

namespace orlu::pos {

// The export: the byte-order mark, the header and one record per member,
// by id.
struct PsiVipMemberExport {
  std::string csv;
  int count = 0;
};
ORLU_JSON_FIELDS(PsiVipMemberExport, csv, count)

// What an import did: members created, updated and skipped (no name),
// wallet adjustments booked, and the problems of single rows.
struct PsiVipMemberImport {
  int created = 0;
  int updated = 0;
  int skipped = 0;
  int booked = 0;
  std::vector<std::string> errors;
};
// {created, updated, skipped, errors}, errors null when there are none.
void to_json(Json& j, const PsiVipMemberImport& done);

[[nodiscard]] Result<PsiVipMemberExport> vip_member_export_csv();

// Imports the text. There is no transaction over the import: rows written
// before a failing row stay, and so do the bookings made at the service.
[[nodiscard]] Result<PsiVipMemberImport> vip_member_import_csv(std::string text);

}  // namespace orlu::pos
