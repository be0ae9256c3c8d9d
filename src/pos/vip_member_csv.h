#pragma once
// Members exchanged as CSV text: the export of every member and the import
// that creates or updates members and books the differences of stored value
// and points on the cloud service as adjustments.
//
// Both reach the book through psiVipDB and need "vip.edit".
#include <string>

#include "base/psi_result.h"

namespace orlu::pos {

// data: {csv, count}: the byte-order mark, the header and one record per
// member, by id.
PsiResult PsiVipMemberExportCSV();

// Imports the text; on success the message is the summary line and data
// {created, updated, skipped, errors} (errors null when there are none).
// There is no transaction over the import: rows written before a failing
// row stay, and so do the bookings made at the service.
PsiResult PsiVipMemberImportCSV(std::string text);

}  // namespace orlu::pos
