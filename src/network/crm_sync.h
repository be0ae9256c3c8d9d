#pragma once
// Offering a saved partner to the partner-contacts application as a contact.
#include <string>
#include <vector>

namespace orlu {

// Creates the contact through the process's client ("crm.contact.create"):
// `name` (the name, else the company), `company` only beside a name, `tags`
// always, `phone`, `address` and `note` when not empty. Nothing happens when
// name and company are both empty. An application that is not running costs
// the throttled note; any other failure writes the log line
// "[crm-sync] contact create failed: " + the error's text. Nothing reaches
// the caller. Partner saves run it as a background task.
void crmSyncContactTags(const std::string& name, const std::string& company, const std::string& phone,
                        const std::string& address, const std::string& note, const std::vector<std::string>& tags);

}  // namespace orlu
