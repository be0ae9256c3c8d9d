/*
 * Builds the payload of each partner-contacts action, sends it through the process's client and
 * turns a failed reply into an error of kind remote. Every operation goes through call, which
 * passes the reply's data back unchanged on success and hands any failure to crm_failure. Each
 * caller therefore sees one of two user messages, while the detail goes to the log or the
 * throttled note. Optional text fields and empty tag lists are left out of the payload. Required
 * fields are always set, even when empty.
 */
#include "network/crm_sdk_binding.h"

#include "base/app_log.h"

namespace orlu {

namespace {

// Optional keys are left out when empty.
void put_text(Json& payload, const char* key, const std::string& value) {
  // An empty string leaves the key out entirely, so the application sees no key rather than an
  // empty value; e.g. company "" with name "A" gives {"name":"A"} with no company key.
  if (!value.empty()) payload[key] = value;
}

void put_tags(Json& payload, const std::vector<std::string>& tags) {
  if (!tags.empty()) payload["tags"] = tags;
}

// Shared by every operation below: on success the reply's data is moved out, and any failure,
// whether transport or application, goes through crm_failure, so each failed call is logged or
// noted here and not by the callers.
Result<Json> call(std::string_view action, const Json& payload) {
  auto reply = crmClient()->Call(action, payload);
  if (!reply) return std::unexpected(crm_failure(action, reply.error()));
  return std::move(*reply);
}

// Shared by create and update: name is always present, even when empty, while company, phone,
// address, note and tags follow the leave-out-when-empty rule.
Json contact_payload(const std::string& name, const std::string& company, const std::string& phone,
                     const std::string& address, const std::string& note, const std::vector<std::string>& tags) {
  Json p = Json::object();
  p["name"] = name;
  put_text(p, "company", company);
  put_text(p, "phone", phone);
  put_text(p, "address", address);
  put_text(p, "note", note);
  put_tags(p, tags);
  return p;
}

}  // namespace

Error crm_failure(std::string_view action, const CrmError& error) {
  // An application that is not running goes to the throttled note instead of the log line, so
  // repeated calls while it is down do not write one log line each.
  if (error.unavailable) {
    crmLogUnavailable(action, error.text);
    return fail(ErrorKind::remote, "CRM 未连接（Pellan未运行）").error();
  }
  psiLog("[crm] 调用失败 action={} err={}", action, error.text);
  return fail(ErrorKind::remote, "CRM 通信异常，请重试或查看日志").error();
}

// Ping and find-friends both send a null payload, which CrmSDK::Call sends as {}.
Result<Json> crm_ping() { return call("crm.ping", nullptr); }

bool crm_connected() { return crmClient()->Connected(); }

Result<Json> crm_list_contacts(const std::string& keyword, int limit) {
  // Keyword and limit are always sent, even an empty keyword or a limit of 0; no default is
  // applied here.
  return call("crm.contact.list", Json{{"keyword", keyword}, {"limit", limit}});
}

Result<Json> crm_find_friends() { return call("crm.contact.findFriends", nullptr); }

Result<Json> crm_bill_push(std::int64_t to_contact_id, const std::string& title, const std::string& amount,
                           const std::string& currency, const std::string& note, const std::string& src_app,
                           const std::string& src_id, const std::string& idempotency_key) {
  // to_contact_id, title, amount and idempotency_key are always sent; currency, note and the
  // src_app/src_id pair only when non-empty. The amount stays text and is not converted to a
  // number.
  Json p = Json::object();
  p["to_contact_id"] = to_contact_id;
  p["title"] = title;
  p["amount"] = amount;
  p["idempotency_key"] = idempotency_key;
  put_text(p, "currency", currency);
  put_text(p, "note", note);
  put_text(p, "src_app", src_app);
  put_text(p, "src_id", src_id);
  return call("crm.bill.push", p);
}

Result<Json> crm_contact_create(const std::string& name, const std::string& company, const std::string& phone,
                                const std::string& address, const std::string& note,
                                const std::vector<std::string>& tags) {
  return call("crm.contact.create", contact_payload(name, company, phone, address, note, tags));
}

Result<Json> crm_contact_update(std::int64_t id, const std::string& name, const std::string& company,
                                const std::string& phone, const std::string& address, const std::string& note,
                                const std::vector<std::string>& tags) {
  Json p = Json::object();
  p["id"] = id;
  // The id is set first and the shared contact payload merged after it; contact_payload never has
  // an id key, so the merge cannot replace it.
  p.update(contact_payload(name, company, phone, address, note, tags));
  return call("crm.contact.update", p);
}

Status crm_notify(const std::string& title, const std::string& body, const std::string& level,
                  const std::string& action) {
  Json p = Json::object();
  p["title"] = title;
  p["body"] = body;
  put_text(p, "level", level);
  put_text(p, "action", action);
  // The reply's data is discarded; only success or the mapped failure reaches the caller.
  auto shown = call("crm.notification.show", p);
  if (!shown) return std::unexpected(shown.error());
  return {};
}

Result<Json> crm_share_create(std::int64_t bill_id, int ttl_hours, const std::string& passcode) {
  Json p = Json::object();
  p["bill_id"] = bill_id;
  // A ttl of 0 or less leaves ttl_hours out: 0 gives {bill_id}, 24 gives {bill_id, ttl_hours: 24}.
  if (ttl_hours > 0) p["ttl_hours"] = ttl_hours;
  put_text(p, "passcode", passcode);
  return call("crm.share.create", p);
}

}  // namespace orlu
