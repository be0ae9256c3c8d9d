#pragma once
// The offer of a saved partner to the partner-contacts application, as a
// subscriber of the core's after-commit document events.
#include <string>
#include <vector>

#include "core/documents/document_events.h"

namespace orlu {

// Starts the background offer (crmSyncContactTags: the contact person as the
// name, the partner's name as the company) and returns at once.
void start_contact_offer(const std::string& contact, const std::string& name, const std::string& phone,
                         const std::string& address, const std::string& remark, std::vector<std::string> tags);

// Starts the offer of every saved partner with the tags of its save; never
// warns.
core::DocumentSubscriber crm_contact_subscriber();

}  // namespace orlu
