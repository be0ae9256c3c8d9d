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
  t.bind("PsiListTenants", [&app] { return PsiListTenants(app.dataDirPath()); });
  t.bind("PsiCreateTenant", [&app](PsiCreateTenantReq req) { return PsiCreateTenant(app.dataDirPath(), req); });
  t.bind("PsiOpenTenant",
         [&app](std::int64_t id, std::string password) { return PsiOpenTenant(app.dataDirPath(), id, password); });
  t.bind("PsiCurrentTenant", [&app] { return PsiCurrentTenant(app.dataDirPath()); });
  t.bind("PsiRenameTenant",
         [&app](std::int64_t id, std::string name) { return PsiRenameTenant(app.dataDirPath(), id, name); });
  t.bind("PsiDeleteTenant", [&app](std::int64_t id) { return PsiDeleteTenant(app.dataDirPath(), id); });
  // Whether the open sealed book's encrypted file could not be brought up
  // to date lately, and why; the main window shows it until it can.
  t.bind("PsiSealBackStatus", [] {
    std::string failure = seal_back_failure();
    return PsiResult::ok("", Json{{"failing", !failure.empty()}, {"message", failure}});
  });
  t.bind("PsiGetCompanyInfo", [] { return PsiGetCompanyInfo(); });
  t.bind("PsiSaveCompanyInfo", [](PsiCompanyInfo info) { return PsiSaveCompanyInfo(info); });

  t.bind("PsiSetTenantPassword", [&app](std::string current, std::string new_password) {
    return PsiSetTenantPassword(app.dataDirPath(), current, new_password);
  });
  t.bind("PsiRemoveTenantPassword",
         [&app](std::string current) { return PsiRemoveTenantPassword(app.dataDirPath(), current); });
  t.bind("PsiVerifyTenantPassword", [&app](std::int64_t id, std::string password) {
    return PsiVerifyTenantPassword(app.dataDirPath(), id, password);
  });
  t.bind("PsiCheckTenantHasPassword",
         [&app](std::int64_t id) { return PsiCheckTenantHasPassword(app.dataDirPath(), id); });
  // The password and the flag are never kept.
  t.bind("PsiSaveRememberedPassword",
         [&app](std::int64_t id, std::string, bool) { return PsiSaveRememberedPassword(app.dataDirPath(), id); });
  t.bind("PsiGetRememberedPassword", [](std::int64_t) { return PsiGetRememberedPassword(); });

  t.bind("PsiClaimTenant",
         [&app](std::int64_t id, std::string password) { return PsiClaimTenant(app.dataDirPath(), id, password); });
  t.bind("PsiReleaseTenantClaim", [&app](std::int64_t id, std::string password) {
    return PsiReleaseTenantClaim(app.dataDirPath(), id, password);
  });
  t.bind("PsiGetCurrentAccountID", [] { return PsiGetCurrentAccountID(); });
}

}  // namespace orlu
