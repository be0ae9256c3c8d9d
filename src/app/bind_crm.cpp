// The partner-contacts link: ping, contacts, friends, bills, notifications and shares.
#include <cstdint>
#include <string>
#include <vector>

#include "app/bindings.h"
#include "network/crm_sdk_binding.h"

namespace orlu {

namespace {

// Every failure of the link answers the data {"crm_offline": true}.
template <class T>
PsiResult crm_answer(Result<T> r, std::string ok_message = {}) {
  // Checked before the move, because r is handed over to to_psi_result on the next line and is not
  // read again after that.
  const bool offline = !r;
  PsiResult answer = to_psi_result(std::move(r), std::move(ok_message));
  // Only the data field is replaced; whatever else to_psi_result set on the answer is kept.
  if (offline) answer.data = Json{{"crm_offline", true}};
  return answer;
}

}  // namespace

// Each name is bound to a lambda whose parameter list fixes the argument order the caller must
// send. Every link call except CrmConnected is passed through crm_answer.
void register_crm_bindings(App&, BindingTable& t) {
  using std::string;
  t.bind("CrmPing", [] { return crm_answer(crm_ping()); });
  // Returned as crm_connected gives it, so this answer never carries the crm_offline marker.
  t.bind("CrmConnected", [] { return crm_connected(); });
  t.bind("CrmListContacts", [](string keyword, int limit) { return crm_answer(crm_list_contacts(keyword, limit)); });
  t.bind("CrmFindFriends", [] { return crm_answer(crm_find_friends()); });
  t.bind("CrmBillPush", [](std::int64_t to_contact_id, string title, string amount, string currency, string note,
                           string src_app, string src_id, string idempotency_key) {
    return crm_answer(crm_bill_push(to_contact_id, title, amount, currency, note, src_app, src_id, idempotency_key));
  });
  t.bind("CrmContactCreate",
         [](string name, string company, string phone, string address, string note, std::vector<string> tags) {
           return crm_answer(crm_contact_create(name, company, phone, address, note, tags));
         });
  t.bind("CrmContactUpdate", [](std::int64_t id, string name, string company, string phone, string address, string note,
                                std::vector<string> tags) {
    return crm_answer(crm_contact_update(id, name, company, phone, address, note, tags));
  });
  t.bind("CrmNotify", [](string title, string body, string level, string action) {
    // The only link call with a success message; the others pass crm_answer's empty default.
    return crm_answer(crm_notify(title, body, level, action), "已推送");
  });
  t.bind("CrmShareCreate", [](std::int64_t bill_id, int ttl_hours, string passcode) {
    return crm_answer(crm_share_create(bill_id, ttl_hours, passcode));
  });
}

}  // namespace orlu
