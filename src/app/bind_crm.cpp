// The partner-contacts link: ping, contacts, friends, bills, notifications and shares.
#include <cstdint>
#include <string>
#include <vector>

#include "app/bindings.h"
#include "network/crm_sdk_binding.h"

namespace orlu {

void register_crm_bindings(App&, BindingTable& t) {
  using std::string;
  t.bind("CrmPing", [] { return CrmPing(); });
  t.bind("CrmConnected", [] { return CrmConnected(); });
  t.bind("CrmListContacts", [](string keyword, int limit) { return CrmListContacts(keyword, limit); });
  t.bind("CrmFindFriends", [] { return CrmFindFriends(); });
  t.bind("CrmBillPush", [](std::int64_t to_contact_id, string title, string amount, string currency, string note,
                           string src_app, string src_id, string idempotency_key) {
    return CrmBillPush(to_contact_id, title, amount, currency, note, src_app, src_id, idempotency_key);
  });
  t.bind("CrmContactCreate",
         [](string name, string company, string phone, string address, string note, std::vector<string> tags) {
           return CrmContactCreate(name, company, phone, address, note, tags);
         });
  t.bind("CrmContactUpdate",
         [](std::int64_t id, string name, string company, string phone, string address, string note,
            std::vector<string> tags) { return CrmContactUpdate(id, name, company, phone, address, note, tags); });
  t.bind("CrmNotify",
         [](string title, string body, string level, string action) { return CrmNotify(title, body, level, action); });
  t.bind("CrmShareCreate", [](std::int64_t bill_id, int ttl_hours, string passcode) {
    return CrmShareCreate(bill_id, ttl_hours, passcode);
  });
}

}  // namespace orlu
