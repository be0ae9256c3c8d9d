/*
 * Reads and writes the open book's company profile through the handle from psiGetDB, always on the
 * tenant_info row with the lowest id, so that a read after a save returns what was saved even when
 * the table holds several rows.
 */
#include "books/company_profile.h"

#include "books/current_book.h"

namespace orlu::books {

Result<PsiCompanyInfo> company_info() {
  auto db = psiGetDB();
  if (!db) return std::unexpected(db.error());
  PsiCompanyInfo info;
  auto row = (*db)->QueryRow(
      "SELECT company_name, address, phone, contact, license_no, tax_no, legal_person, bank_name, bank_account, "
      "email, remark FROM tenant_info ORDER BY id LIMIT 1");
  if (row && *row) {
    // The column indexes 0 to 10 follow the SELECT list, which is in the struct's field order, so
    // the brace initialiser fills each field from its own column.
    const db::Row& r = **row;
    info = {r.get_text(0), r.get_text(1), r.get_text(2), r.get_text(3), r.get_text(4), r.get_text(5),
            r.get_text(6), r.get_text(7), r.get_text(8), r.get_text(9), r.get_text(10)};
  }
  return info;
}

Status save_company_info(const PsiCompanyInfo& info) {
  auto db = psiGetDB();
  if (!db) return std::unexpected(db.error());
  auto count = (*db)->QueryRow("SELECT COUNT(*) FROM tenant_info");
  if (!count) return fail(ErrorKind::storage, "保存失败: " + count.error().message);
  // A count query that returns no row is treated like a count of zero.
  if (!*count || (*count)->get_int(0) == 0) {
    // The placeholder row only gives the UPDATE below a row to match. The UPDATE then overwrites
    // every column, company_name included.
    if (auto added = (*db)->Exec("INSERT INTO tenant_info (company_name) VALUES ('')"); !added) {
      return fail(ErrorKind::storage, "保存失败: " + added.error().message);
    }
  }
  // MIN(id) names the same row that company_info reads with ORDER BY id LIMIT 1. Any other rows
  // are left as they are.
  auto saved = (*db)->Exec(
      "UPDATE tenant_info SET company_name = ?, address = ?, phone = ?, contact = ?, license_no = ?, tax_no = ?, "
      "legal_person = ?, bank_name = ?, bank_account = ?, email = ?, remark = ? "
      "WHERE id = (SELECT MIN(id) FROM tenant_info)",
      {info.company_name, info.address, info.phone, info.contact, info.license_no, info.tax_no, info.legal_person,
       info.bank_name, info.bank_account, info.email, info.remark});
  if (!saved) return fail(ErrorKind::storage, "保存失败: " + saved.error().message);
  return {};
}

}  // namespace orlu::books
