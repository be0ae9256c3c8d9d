#pragma once
// The company profile kept in the first row (lowest id) of the open book's
// `tenant_info`. The registry's book name does not follow it.
#include <string>

#include "base/error.h"
#include "base/json.h"

namespace orlu::books {

struct PsiCompanyInfo {
  std::string company_name;
  std::string address;
  std::string phone;
  std::string contact;
  std::string license_no;
  std::string tax_no;
  std::string legal_person;
  std::string bank_name;
  std::string bank_account;
  std::string email;
  std::string remark;
};
ORLU_JSON_FIELDS(PsiCompanyInfo, company_name, address, phone, contact, license_no, tax_no, legal_person, bank_name,
                 bank_account, email, remark)

// The open book's profile; an empty one when the book has no row or it
// cannot be read.
[[nodiscard]] Result<PsiCompanyInfo> company_info();
// Saves the open book's profile, making the row when the book has none.
// Failures: psiGetDB's without an open book, "保存失败: " with the database's
// error (storage).
[[nodiscard]] Status save_company_info(const PsiCompanyInfo& info);

}  // namespace orlu::books
