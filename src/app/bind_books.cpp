// Account books: the registry and lifecycle, the company profile and the
// book passwords.
#include "app/bindings.h"
#include "books/book_lifecycle.h"
#include "books/book_password.h"
#include "books/company_profile.h"
#include "books/current_book.h"
#include "books/tenant_claim.h"

namespace orlu {

namespace {

using books::ClaimOutcome;
using books::OpenOutcome;
using books::PasswordCheck;
using books::PsiTenantMeta;
using books::RenamedBook;

// "账套已打开" with the entry; a claimed book's refusal has data =
// {locked: true, owner}.
PsiResult opening_answer(const OpenOutcome& opened) {
  if (opened) return PsiResult::ok("账套已打开", Json(*opened));
  PsiResult r = PsiResult::failure(opened.error().error);
  if (opened.error().claimed_by) r.data = Json{{"locked", true}, {"owner", *opened.error().claimed_by}};
  return r;
}

// "重命名成功" or "名称未变更"; the answer's data are the entry.
std::string renaming_message(const RenamedBook& renamed) { return renamed.changed ? "重命名成功" : "名称未变更"; }

PsiTenantMeta renamed_entry(const RenamedBook& renamed) { return renamed.entry; }

// "验证通过" or "无需密码"; the answer has no data.
std::string password_check_message(const PasswordCheck& checked) {
  return checked == PasswordCheck::passed ? "验证通过" : "无需密码";
}

// "账套已认领并加密" with the updated entry, or "该账套已归属于你"; a refusal
// for want of a password has data = {need_password: true}.
PsiResult claim_answer(const ClaimOutcome& claimed) {
  if (!claimed) {
    PsiResult r = PsiResult::failure(claimed.error().error);
    if (claimed.error().need_password) r.data = Json{{"need_password", true}};
    return r;
  }
  if (!*claimed) return PsiResult::ok("该账套已归属于你");
  return PsiResult::ok("账套已认领并加密", Json(**claimed));
}

}  // namespace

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
  // No password is ever remembered: data = "".
  t.bind("PsiGetRememberedPassword", [](std::int64_t) { return PsiResult::ok("", ""); });

  t.bind("PsiClaimTenant", [&app](std::int64_t id, std::string password) {
    return claim_answer(claim_book(app.dataDirPath(), id, password));
  });
  t.bind("PsiReleaseTenantClaim", [&app](std::int64_t id, std::string password) {
    return to_psi_result(release_book_claim(app.dataDirPath(), id, password), "账套已释放并解密");
  });
  t.bind("PsiGetCurrentAccountID", [] { return current_account(); });
}

}  // namespace orlu
