// Account books: the registry and lifecycle, the company profile and the
// book passwords.
#include "app/bindings.h"
#include "books/book_lifecycle.h"
#include "books/book_password.h"
#include "books/company_profile.h"
#include "books/current_book.h"
#include "books/tenant_claim.h"

namespace orlu {

void register_books_bindings(App& app, BindingTable& t) {
  using namespace books;
  t.bind("PsiListTenants", [&app] { return list_books(app.dataDirPath()); });
  t.bind("PsiCreateTenant", [&app](PsiCreateTenantReq req) {
    return to_psi_result(create_named_book(app.dataDirPath(), req), "账套创建成功");
  });
  t.bind("PsiOpenTenant", [&app](std::int64_t id, std::string password) {
    return opening_answer(open_book(app.dataDirPath(), id, password));
  });
  t.bind("PsiCurrentTenant", [&app] { return current_book_entry(app.dataDirPath()); });
  t.bind("PsiRenameTenant", [&app](std::int64_t id, std::string name) {
    return to_psi_result(rename_book(app.dataDirPath(), id, name), &renaming_message, &renamed_entry);
  });
  t.bind("PsiDeleteTenant",
         [&app](std::int64_t id) { return to_psi_result(delete_book(app.dataDirPath(), id), "账套已删除"); });
  // Whether the open sealed book's encrypted file could not be brought up
  // to date lately, and why; the main window shows it until it can.
  t.bind("PsiSealBackStatus", [] {
    std::string failure = seal_back_failure();
    return PsiResult::ok("", Json{{"failing", !failure.empty()}, {"message", failure}});
  });
  t.bind("PsiGetCompanyInfo", [] { return company_info(); });
  t.bind("PsiSaveCompanyInfo",
         [](PsiCompanyInfo info) { return to_psi_result(save_company_info(info), "企业信息已保存"); });

  t.bind("PsiSetTenantPassword", [&app](std::string current, std::string new_password) {
    return to_psi_result(set_book_password(app.dataDirPath(), current, new_password), "账套密码已设置");
  });
  t.bind("PsiRemoveTenantPassword", [&app](std::string current) {
    return to_psi_result(remove_book_password(app.dataDirPath(), current), "账套密码已移除");
  });
  t.bind("PsiVerifyTenantPassword", [&app](std::int64_t id, std::string password) {
    return to_psi_message(verify_book_password(app.dataDirPath(), id, password), &password_check_message);
  });
  t.bind("PsiCheckTenantHasPassword", [&app](std::int64_t id) { return book_has_password(app.dataDirPath(), id); });
  // The password and the flag are never kept.
  t.bind("PsiSaveRememberedPassword",
         [&app](std::int64_t id, std::string, bool) { return forget_remembered_password(app.dataDirPath(), id); });
  t.bind("PsiGetRememberedPassword", [](std::int64_t) { return PsiGetRememberedPassword(); });

  t.bind("PsiClaimTenant", [&app](std::int64_t id, std::string password) {
    return claim_answer(claim_book(app.dataDirPath(), id, password));
  });
  t.bind("PsiReleaseTenantClaim", [&app](std::int64_t id, std::string password) {
    return to_psi_result(release_book_claim(app.dataDirPath(), id, password), "账套已释放并解密");
  });
  t.bind("PsiGetCurrentAccountID", [] { return current_account(); });
}

}  // namespace orlu
