#pragma once
// The bound operations of the partner-contacts link. Each sends one action
// through the process's client; a success carries the reply's data, a
// failure the data {"crm_offline": true}.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/psi_result.h"
#include "network/crm_client.h"

namespace orlu {

// The failed result of `action`: "CRM 未连接（Pellan未运行）" with the throttled
// note when the application is not running, else "CRM 通信异常，请重试或查看日志"
// with the log line "[crm] 调用失败 action=%s err=%v".
PsiResult crmFail(std::string_view action, const CrmError& error);

PsiResult CrmPing();
bool CrmConnected();
PsiResult CrmListContacts(const std::string& keyword, int limit);
PsiResult CrmFindFriends();
PsiResult CrmBillPush(std::int64_t to_contact_id, const std::string& title, const std::string& amount,
                      const std::string& currency, const std::string& note, const std::string& src_app,
                      const std::string& src_id, const std::string& idempotency_key);
PsiResult CrmContactCreate(const std::string& name, const std::string& company, const std::string& phone,
                           const std::string& address, const std::string& note, const std::vector<std::string>& tags);
PsiResult CrmContactUpdate(std::int64_t id, const std::string& name, const std::string& company,
                           const std::string& phone, const std::string& address, const std::string& note,
                           const std::vector<std::string>& tags);
PsiResult CrmNotify(const std::string& title, const std::string& body, const std::string& level,
                    const std::string& action);
PsiResult CrmShareCreate(std::int64_t bill_id, int ttl_hours, const std::string& passcode);

}  // namespace orlu
