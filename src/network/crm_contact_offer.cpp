/*
 * Turns each after-commit partner save into a background tag sync with the CRM application, so the
 * saving path never waits on the socket.
 */
#include "network/crm_contact_offer.h"

#include "base/tasks.h"
#include "network/crm_sync.h"

namespace orlu {

void start_contact_offer(const std::string& contact, const std::string& name, const std::string& phone,
                         const std::string& address, const std::string& remark, std::vector<std::string> tags) {
  // Every argument is captured by value (the tags are moved in), so the task does not depend on
  // the caller's strings after this returns.
  process_tasks().spawn([contact, name, phone, address, remark, tags = std::move(tags)] {
    crmSyncContactTags(contact, name, phone, address, remark, tags);
  });
}

core::DocumentSubscriber crm_contact_subscriber() {
  core::DocumentSubscriber subscriber{"contact offer"};
  subscriber.on_partner_saved = [](const core::PartnerSaved& partner) -> core::EventReply {
    start_contact_offer(partner.contact, partner.name, partner.phone, partner.address, partner.remark, partner.tags);
    return std::string();
  };
  return subscriber;
}

}  // namespace orlu
