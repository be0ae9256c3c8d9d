#pragma once
// The operations of the partner-contacts link. Each sends one action
// through the process's client.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "network/crm_client.h"

namespace orlu {

// The failure of `action`, of kind remote: "CRM 未连接（Pellan未运行）" with the
// throttled note when the application is not running, else "CRM 通信异常，请重试或查看日志"
// with the log line "[crm] 调用失败 action=" + the action + " err=" + the
// error's text.
Error crm_failure(std::string_view action, const CrmError& error);

// Each answers the reply's data.
[[nodiscard]] Result<Json> crm_ping();
bool crm_connected();
[[nodiscard]] Result<Json> crm_list_contacts(const std::string& keyword, int limit);
[[nodiscard]] Result<Json> crm_find_friends();
[[nodiscard]] Result<Json> crm_bill_push(std::int64_t to_contact_id, const std::string& title,
                                         const std::string& amount, const std::string& currency,
                                         const std::string& note, const std::string& src_app, const std::string& src_id,
                                         const std::string& idempotency_key);
[[nodiscard]] Result<Json> crm_contact_create(const std::string& name, const std::string& company,
                                              const std::string& phone, const std::string& address,
                                              const std::string& note, const std::vector<std::string>& tags);
[[nodiscard]] Result<Json> crm_contact_update(std::int64_t id, const std::string& name, const std::string& company,
                                              const std::string& phone, const std::string& address,
                                              const std::string& note, const std::vector<std::string>& tags);
// The reply's data is not kept.
[[nodiscard]] Status crm_notify(const std::string& title, const std::string& body, const std::string& level,
                                const std::string& action);
[[nodiscard]] Result<Json> crm_share_create(std::int64_t bill_id, int ttl_hours, const std::string& passcode);

}  // namespace orlu
