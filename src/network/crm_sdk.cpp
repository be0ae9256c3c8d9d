/*
 * Implements the socket client. Each Call holds the client's mutex for its whole length, opens the
 * connection if none is open, writes one JSON line with a numbered id, reads one reply line and
 * decodes it. A write or read failure drops the connection, so the next call dials again. A reply
 * that cannot be decoded, or that reports failure, leaves the connection open. Before parsing, a
 * reply is checked against the nesting limit; after parsing, the id, success and error fields are
 * type-checked.
 */
#include "network/crm_sdk.h"

#include <fmt/format.h>

#include <exception>
#include <string>
#include <utility>

namespace orlu {

namespace {

constexpr std::size_t kMaxReplyNesting = 512;

std::string_view trim_space(std::string_view s) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  auto first = s.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  auto last = s.find_last_not_of(kSpace);
  return s.substr(first, last - first + 1);
}

// Strips the JSON library's bracketed exception tag. For example,
// "[json.exception.parse_error.101] parse error at …" becomes "parse error at …". Text from any
// other exception passes through unchanged.
std::string decoder_text(const std::exception& e) {
  std::string_view what = e.what();
  if (what.starts_with("[json.exception.")) {
    if (auto close = what.find("] "); close != std::string_view::npos) what.remove_prefix(close + 2);
  }
  return std::string(what);
}

struct Reply {
  bool success = false;
  Json data;
  std::string error;
};

// The reply line as the application sends it; null reads as an empty reply.
std::expected<Reply, std::string> decode_reply(std::string_view line) {
  if (json_nesting_exceeds(line, kMaxReplyNesting)) return std::unexpected("nesting too deep");
  Json j;
  try {
    j = Json::parse(line);
  } catch (const std::exception& e) {
    return std::unexpected(decoder_text(e));
  }
  Reply r;
  if (j.is_null()) return r;
  if (!j.is_object()) return std::unexpected(fmt::format("a reply must be a JSON object, not {}", j.type_name()));
  // A field that is absent or null yields nullptr and counts as unset. A field of the wrong type
  // fails the whole reply, naming the key and the type found; for example, {"success":"yes"} gives
  // field "success" must be a boolean, not string.
  auto field = [&](const char* key, auto check, const char* want) -> std::expected<const Json*, std::string> {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return nullptr;
    if (!check(*it)) return std::unexpected(fmt::format("field \"{}\" must be {}, not {}", key, want, it->type_name()));
    return &*it;
  };
  auto id = field(
      "id", [](const Json& v) { return v.is_string(); }, "a string");
  if (!id) return std::unexpected(id.error());
  auto success = field(
      "success", [](const Json& v) { return v.is_boolean(); }, "a boolean");
  if (!success) return std::unexpected(success.error());
  auto error = field(
      "error", [](const Json& v) { return v.is_string(); }, "a string");
  if (!error) return std::unexpected(error.error());
  // success defaults to false. A reply without it, including a null reply, is treated by Call as a
  // failure with empty error text.
  if (*success) r.success = (*success)->get<bool>();
  if (*error) r.error = (*error)->get<std::string>();
  // data is moved out of the parsed document. When it is absent, r.data stays null.
  if (auto it = j.find("data"); it != j.end()) r.data = std::move(*it);
  return r;
}

}  // namespace

// The caller must hold mu_. Returns nullopt when a connection is already open or was just opened;
// otherwise it returns the cause. With no socket_dir, the platform's default path for the socket
// name is used. Otherwise the user's directory is used with "<name>.sock" appended.
std::optional<std::string> CrmSDK::dial_locked() {
  if (conn_) return std::nullopt;
  auto path = options_.socket_dir.empty() ? platform::local_socket_path(kCrmSdkSocketName)
                                          : platform::user_socket_dir(options_.socket_dir, options_.uid);
  if (path && !options_.socket_dir.empty()) *path /= std::string(kCrmSdkSocketName) + ".sock";
  if (!path) return path.error().message;
  auto conn = platform::connect_local(*path, options_.uid, options_.dial_limit);
  if (!conn) return conn.error().message;
  conn_ = std::move(*conn);
  return std::nullopt;
}

CrmResult CrmSDK::drop(std::string text) {
  conn_.reset();
  return std::unexpected(CrmError{false, std::move(text)});
}

CrmResult CrmSDK::Call(std::string_view action, const Json& payload) {
  std::lock_guard lock(mu_);
  std::string payload_text;
  try {
    // A null payload is sent as "{}". The strict error handler makes dump throw on invalid UTF-8,
    // and that is reported as a marshal error before any dial.
    payload_text = payload.is_null() ? "{}" : payload.dump(-1, ' ', false, Json::error_handler_t::strict);
  } catch (const std::exception& e) {
    return std::unexpected(CrmError{false, "crm_sdk: marshal payload: " + decoder_text(e)});
  }
  // The counter advances before dialing, so a failed dial still uses up a number. Ids stay
  // distinct within this client either way.
  std::int64_t n = ++seq_;
  if (auto cause = dial_locked()) {
    return std::unexpected(CrmError{true, fmt::format("{}: dial: {}", kCrmUnavailable, *cause)});
  }

  // The action is encoded through Json so that quotes and control characters are escaped; the
  // payload is already JSON text. For example, call 3 of "ping" with a null payload sends
  // {"id":"psi-3","action":"ping","payload":{}}.
  std::string line =
      fmt::format(R"({{"id":"psi-{}","action":{},"payload":{}}})", n, to_text(Json(std::string(action))), payload_text);
  line += '\n';

  auto written = conn_->write_all(line, std::chrono::steady_clock::now() + options_.write_limit);
  if (!written) return drop("crm_sdk: " + written.error().message);

  // A reader per call: a reply never reaches a later request. What a server
  // sends beyond its reply line is dropped with the reader.
  platform::LineReader reader(options_.max_line, options_.first_buffer);
  std::string reply_line;
  auto read = reader.next(*conn_, reply_line, std::chrono::steady_clock::now() + options_.read_limit);
  if (!read) return drop("crm_sdk: " + read.error().message);
  if (*read == platform::LineReader::Outcome::kTooLong) return drop("crm_sdk: read: reply line too long");
  if (*read == platform::LineReader::Outcome::kEnd) return drop("crm_sdk: connection closed");

  // Surrounding whitespace, such as a trailing "\r", is trimmed before decoding.
  auto reply = decode_reply(trim_space(reply_line));
  // A reply that cannot be decoded returns an error but keeps the connection, unlike the read and
  // write failures above.
  if (!reply) return std::unexpected(CrmError{false, "crm_sdk: unmarshal response: " + reply.error()});
  if (reply->success) return std::move(reply->data);
  return std::unexpected(CrmError{false, fmt::format("crm_sdk: {}: {}", action, reply->error)});
}

bool CrmSDK::Connected() {
  std::lock_guard lock(mu_);
  return !dial_locked().has_value();
}

}  // namespace orlu
