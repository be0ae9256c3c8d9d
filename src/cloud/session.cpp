/*
 * Reads and writes the login record file. The token is sealed for the current user on write and
 * unsealed on read. Reads take no lock and answer an empty record on any problem. Every change
 * takes the in-process mutex and then the file lock, reads the current record, applies a change
 * and writes the whole file again. Removals go through `remove_record`, which first calls the
 * optional test hook. The `apply_*` functions only change a record in memory, and `update_session`
 * and `update_session_if_token` run them inside one locked read-change-write.
 */
#include "cloud/session.h"

#include <atomic>
#include <mutex>

#include "base/clock.h"
#include "base/config_dir.h"
#include "base/files.h"
#include "platform/user_secret.h"

namespace orlu::cloud {

namespace {

// Serialises every change of the record within the process; each change
// also takes the lock between processes (session_file_lock).
std::mutex& session_mutex() {
  // A function-local static is made on first use, so it does not depend on the order in which
  // globals are set up.
  static std::mutex mu;
  return mu;
}

std::atomic<SessionClearHook>& session_clear_hook() {
  // Atomic so that the hook can be set while another thread removes the record.
  static std::atomic<SessionClearHook> hook{nullptr};
  return hook;
}

void remove_record() {
  if (auto hook = session_clear_hook().load()) hook();
  std::error_code ec;
  // This overload throws nothing: a missing file or a failed removal is silently ignored.
  std::filesystem::remove(sessionFilePath(), ec);
}

// The lock between processes over the record: another process of the
// program (a till window) signs in and out as well.
Result<FileUpdateLock> session_file_lock() { return FileUpdateLock::take(sessionFilePath()); }

std::string now_text() {
  std::string t = local_datetime(now());  // 2026-03-01 09:05:00
  // Replaces the blank between date and time, at index 10, with 'T'; a text of ten characters or
  // fewer is left unchanged.
  if (t.size() > 10) t[10] = 'T';
  return t;
}

savedSession read_record() {
  auto text = read_file(sessionFilePath());
  if (!text) return {};
  // Parsing without exceptions gives a discarded value for broken text, and that value is not an
  // object, so the result is an empty record.
  Json j = Json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (!j.is_object()) return {};
  savedSession s = read_lenient<savedSession>(j);
  // A token that does not unseal is taken as a plain token.
  if (auto plain = platform::unseal_for_user(s.token)) s.token = std::move(*plain);
  return s;
}

Status write_record(savedSession s) {
  if (s.saved_at.empty()) s.saved_at = now_text();
  // An empty token is written empty rather than sealed.
  if (!s.token.empty()) {
    auto sealed = platform::seal_for_user(s.token);
    // When sealing fails, nothing is written and the file keeps its old content.
    if (!sealed) return std::unexpected(sealed.error());
    s.token = std::move(*sealed);
  }
  Json j = s;
  return platform::write_private_file(sessionFilePath(), to_text(j));
}

}  // namespace

// Starting from an empty object keeps the `token` key present even when it is empty.
void to_json(Json& j, const savedSession& s) {
  j = Json::object();
  j["token"] = s.token;
  if (s.last_user_id != 0) j["last_user_id"] = s.last_user_id;
  if (!s.last_nick.empty()) j["last_nick"] = s.last_nick;
  if (!s.saved_at.empty()) j["saved_at"] = s.saved_at;
  if (s.member_id != 0) j["member_id"] = s.member_id;
  if (!s.member_name.empty()) j["member_name"] = s.member_name;
  if (s.is_owner) j["is_owner"] = true;
  if (!s.perms.empty()) j["perms"] = s.perms;
  if (!s.data_scope.empty()) j["data_scope"] = s.data_scope;
}

bool read_value(const Json& j, savedSession& s) {
  if (!j.is_object()) return false;
  bool ok = true;
  // Each key is read before `&& ok`, so every key is tried even after one fails. The answer is
  // false when any failed, and the fields that were read are kept.
  ok = json_detail::read_key(j, "token", s.token) && ok;
  ok = json_detail::read_key(j, "last_user_id", s.last_user_id) && ok;
  ok = json_detail::read_key(j, "last_nick", s.last_nick) && ok;
  ok = json_detail::read_key(j, "saved_at", s.saved_at) && ok;
  ok = json_detail::read_key(j, "member_id", s.member_id) && ok;
  ok = json_detail::read_key(j, "member_name", s.member_name) && ok;
  ok = json_detail::read_key(j, "is_owner", s.is_owner) && ok;
  ok = json_detail::read_key(j, "perms", s.perms) && ok;
  ok = json_detail::read_key(j, "data_scope", s.data_scope) && ok;
  return ok;
}

std::filesystem::path sessionFilePath() { return psiConfigDir() / "psi_session.json"; }

std::string loadSessionLocal() { return read_record().token; }

savedSession loadSessionMeta() { return read_record(); }

Status writeSession(savedSession record) {
  // Every change takes the mutex first and the file lock second, the same order as the other
  // writers.
  std::lock_guard lock(session_mutex());
  auto held = session_file_lock();
  if (!held) return std::unexpected(held.error());
  return write_record(std::move(record));
}

void apply_full(savedSession& s, const std::string& token, const AuthUser* account) {
  s.token = token;
  s.saved_at = now_text();
  if (account != nullptr) {
    s.last_user_id = account->id;
    // An empty nick name falls back to the phone, which may itself be empty.
    s.last_nick = account->nick_name.empty() ? account->phone : account->nick_name;
  }
}

void apply_owner(savedSession& s) {
  s.member_id = 0;
  s.member_name.clear();
  s.is_owner = true;
  s.perms = {"*"};
  s.data_scope = "all";
}

void apply_member(savedSession& s, std::int64_t member_id, std::string name, bool is_owner,
                  std::vector<std::string> perms, std::string data_scope) {
  s.member_id = member_id;
  s.member_name = std::move(name);
  s.is_owner = is_owner;
  s.perms = std::move(perms);
  // An empty scope becomes "all", so a stored member record never holds an empty scope.
  s.data_scope = data_scope.empty() ? "all" : std::move(data_scope);
}

Status update_session(const std::function<void(savedSession&)>& change) {
  std::lock_guard lock(session_mutex());
  auto held = session_file_lock();
  if (!held) return std::unexpected(held.error());
  savedSession s = read_record();
  change(s);
  return write_record(std::move(s));
}

Result<bool> update_session_if_token(const std::string& token, const std::function<void(savedSession&)>& change) {
  std::lock_guard lock(session_mutex());
  auto held = session_file_lock();
  if (!held) return std::unexpected(held.error());
  savedSession s = read_record();
  // When the token differs, nothing is written and false is answered; a failure to take the lock
  // is still an error, not false.
  if (s.token != token) return false;
  change(s);
  ORLU_RETURN_IF_ERROR(write_record(std::move(s)));
  return true;
}

Status saveSessionFull(const std::string& token, const AuthUser* account) {
  return update_session([&](savedSession& s) { apply_full(s, token, account); });
}

// The function `apply_owner` is passed as the change and wrapped in the std::function parameter.
Status setSessionOwner() { return update_session(apply_owner); }

Status setSessionMember(std::int64_t member_id, std::string name, bool is_owner, std::vector<std::string> perms,
                        std::string data_scope) {
  // The lambda captures by reference, and the moves happen when `update_session` runs the change
  // once.
  return update_session([&](savedSession& s) {
    apply_member(s, member_id, std::move(name), is_owner, std::move(perms), std::move(data_scope));
  });
}

void clearSessionLocal() {
  std::lock_guard lock(session_mutex());
  // Without the lock the file goes all the same: a sign-out is never refused.
  auto held = session_file_lock();
  remove_record();
}

void clear_session_if_token(const std::string& token) {
  std::lock_guard lock(session_mutex());
  // A login another process writes between the read and the removal would
  // be removed with the record it replaced.
  auto held = session_file_lock();
  // The unsealed token of the file is compared; a record read as empty has an empty token.
  if (read_record().token != token) return;
  remove_record();
}

// Storing null removes the hook.
void set_session_clear_hook(SessionClearHook hook) { session_clear_hook().store(hook); }

}  // namespace orlu::cloud
