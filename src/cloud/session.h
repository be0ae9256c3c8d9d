#pragma once
// The login record "psi_session.json" in the configuration folder: the
// bearer token every cloud call sends (sealed for the current user), the
// account and, for a member, the member's id, name, codes and data scope.
// An empty token means nobody is signed in.
//
// Reads never fail: a missing, unreadable or broken file reads as an empty
// record. Writes replace the whole file (mode 0600) and report failure. Every
// write and removal runs under a lock within the process and under the lock
// between processes on "psi_session.json.lock" (FileUpdateLock), so that a
// read-change-write or a removal for a token (here or in a till window's
// process) never loses a change made meanwhile; a write fails when that lock
// cannot be had, a removal goes ahead without it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/error.h"
#include "cloud/auth_records.h"

namespace orlu::cloud {

struct savedSession {
  std::string token;
  std::int64_t last_user_id = 0;
  std::string last_nick;
  std::string saved_at;  // local time, 2026-03-01T09:05:00
  std::int64_t member_id = 0;
  std::string member_name;
  bool is_owner = false;
  std::vector<std::string> perms;
  std::string data_scope;

  // A record with a token but without member id, codes and owner flag, from
  // before member logins existed: the owner's, with the code "*".
  bool is_legacy_owner() const { return member_id == 0 && perms.empty() && !is_owner; }
};

// The record's JSON: `token` always, every other key left out when empty.
void to_json(Json& j, const savedSession& s);
bool read_value(const Json& j, savedSession& s);

std::filesystem::path sessionFilePath();

// The token of the record (unsealed); empty when nobody is signed in.
std::string loadSessionLocal();
// The whole record with its token unsealed.
savedSession loadSessionMeta();

// Writes the record, filling `saved_at` with the local time when empty.
[[nodiscard]] Status writeSession(savedSession record);
// Sets the token and `saved_at`, and with an account its id as
// `last_user_id` and its nick name (its phone when that is empty) as
// `last_nick`; keeps the member fields.
[[nodiscard]] Status saveSessionFull(const std::string& token, const AuthUser* account);
// The owner: member id 0, no member name, owner, codes ["*"], scope "all".
[[nodiscard]] Status setSessionOwner();
// A member; data scope "all" when `data_scope` is empty.
[[nodiscard]] Status setSessionMember(std::int64_t member_id, std::string name, bool is_owner,
                                      std::vector<std::string> perms, std::string data_scope);
// Deletes the file.
void clearSessionLocal();

// The building blocks of the functions above, for changes that must land in
// one write. `change` runs on the current record under both locks.
void apply_full(savedSession& s, const std::string& token, const AuthUser* account);
void apply_owner(savedSession& s);
void apply_member(savedSession& s, std::int64_t member_id, std::string name, bool is_owner,
                  std::vector<std::string> perms, std::string data_scope);
[[nodiscard]] Status update_session(const std::function<void(savedSession&)>& change);

// As update_session, but only while the record still holds `token`: a
// request that took long must not overwrite a login made meanwhile.
// Answers false when the record holds another token.
[[nodiscard]] Result<bool> update_session_if_token(const std::string& token,
                                                   const std::function<void(savedSession&)>& change);
// Deletes the record when it still holds `token`.
void clear_session_if_token(const std::string& token);

// For tests: runs inside every removal of the record, under its locks and
// just before the file goes (after the token was compared); null for none.
using SessionClearHook = void (*)();
void set_session_clear_hook(SessionClearHook hook);

}  // namespace orlu::cloud
