/*
 * Sends one contact-create action for a saved partner straight through the process's client rather
 * than the binding. Failures are only noted or logged here and never reach the caller.
 */
#include "network/crm_sync.h"

#include "base/app_log.h"
#include "network/crm_client.h"

namespace orlu {

void crmSyncContactTags(const std::string& name, const std::string& company, const std::string& phone,
                        const std::string& address, const std::string& note, const std::vector<std::string>& tags) {
  if (name.empty() && company.empty()) return;
  Json payload = Json::object();
  // With no name, the company becomes the name and no company key is sent; e.g. name "", company
  // "X" gives {"name":"X","tags":[…]}.
  payload["name"] = name.empty() ? company : name;
  if (!name.empty() && !company.empty()) payload["company"] = company;
  payload["tags"] = tags;
  if (!phone.empty()) payload["phone"] = phone;
  if (!address.empty()) payload["address"] = address;
  if (!note.empty()) payload["note"] = note;

  constexpr std::string_view kAction = "crm.contact.create";
  auto reply = crmClient()->Call(kAction, payload);
  if (reply) return;
  if (reply.error().unavailable) {
    crmLogUnavailable(kAction, reply.error().text);
  } else {
    psiLog("[crm-sync] contact create failed: {}", reply.error().text);
  }
}

}  // namespace orlu
