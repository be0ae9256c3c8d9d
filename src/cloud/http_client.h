#pragma once
// HTTP exchanges on libcurl: the shared client of the cloud service and the
// short-lived clients some operations keep of their own.
//
// Only http and https addresses are sent, and plain http only to loopback
// hosts (127.0.0.0/8, ::1, localhost). The proxy comes from the environment
// (HTTPS_PROXY, HTTP_PROXY, NO_PROXY and their lower-case forms); loopback
// hosts never go through a proxy. Redirects are not followed.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace orlu::cloud {

// What every failed exchange with the cloud service answers.
inline constexpr std::string_view kNetworkFailure = "网络连接失败，请检查网络";

// What an exchange whose reply is longer than its request allows answers.
inline constexpr std::string_view kReplyTooLarge = "云端返回的数据过大";
// What an exchange ended by a form part that could not be read answers.
inline constexpr std::string_view kFormSourceFailure = "读取表单数据失败";

// The longest reply body a request takes unless it says otherwise.
inline constexpr std::size_t kMaxReplyBytes = 64u << 20;

// The bytes of a form part read as the body is sent, so that they are never
// held whole: `size` bytes, of which `read(offset, buffer, room)` puts up to
// `room` from `offset` on into `buffer` and answers how many, 0 when it
// cannot read them. A part may be read again from its start (when the
// request is sent again on a new connection).
struct FormSource {
  std::uint64_t size = 0;
  std::function<std::size_t(std::uint64_t offset, char* buffer, std::size_t room)> read;
};

// One part of a multipart/form-data body: a field, or a file when it has a
// file name.
struct FormPart {
  std::string name;
  std::string value;  // the field's text or the file's bytes
  std::optional<std::string> file_name;
  std::string content_type;          // of a file part; "application/octet-stream" when empty
  std::optional<FormSource> source;  // when set, the part's bytes instead of `value`
};

struct HttpRequest {
  std::string method;                // "GET", "POST", "PUT", "DELETE"
  std::string url;                   // the full address, query included
  std::vector<std::string> headers;  // "Name: value"
  std::optional<std::string> body;   // sent when present
  // A multipart/form-data body with a random boundary, in this order, sent
  // by POST with its own Content-Type when not empty (`body` is then unused).
  std::vector<FormPart> form;
  // The limit of this whole exchange instead of the client's.
  std::optional<std::chrono::milliseconds> exchange_timeout;
  // The longest reply body of status 200 taken: a longer one ends the
  // exchange, which fails with kReplyTooLarge. The body of any other status
  // is kept to kMaxReplyBytes at most: a longer one ends the exchange, and
  // the reply is its status with an empty body. A body kept in memory holds
  // at most its limit at any moment, while it grows too.
  std::size_t max_reply_bytes = kMaxReplyBytes;
  // When set, the body of a reply with status 200 is handed here piece by
  // piece as it arrives instead of kept in HttpReply::body; false ends the
  // exchange, which then fails.
  std::function<bool(std::string_view)> sink;
};

struct HttpReply {
  long status = 0;
  std::string body;  // the raw bytes of the reply
};

// The proxy settings of the environment, read once when a client is made.
struct ProxyEnv {
  std::string https_proxy;  // HTTPS_PROXY, else https_proxy
  std::string http_proxy;   // HTTP_PROXY, else http_proxy
  std::string no_proxy;     // NO_PROXY, else no_proxy

  static ProxyEnv from_environment();
};

struct HttpClientSettings {
  std::chrono::milliseconds exchange_timeout{60'000};  // the whole exchange
  std::chrono::milliseconds connect_timeout{15'000};   // opening the TCP connection
  std::chrono::milliseconds tls_timeout{20'000};       // the TLS handshake, after the connection
  std::chrono::seconds keepalive_interval{30};
  std::size_t max_idle_connections = 100;
  std::chrono::seconds idle_timeout{90};
  std::chrono::milliseconds expect_continue_timeout{1'000};
  // The only roots https servers may chain to, in PEM form; empty: the
  // system's trust store.
  std::string trusted_roots_pem;
  ProxyEnv proxy;
  // Receives one line per request sent ("[HTTP] ..."); nothing is logged when empty.
  std::function<void(std::string_view)> log;
};

// A client safe for concurrent use. Kept-alive connections are reused.
class HttpClient {
 public:
  explicit HttpClient(HttpClientSettings settings);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Sends one request and reads the whole reply, whatever its status.
  // A request that cannot be built (an address that is not a valid http or
  // https URL, plain http to another host) fails with its own text and sends
  // nothing (an address: kind invalid_input). A failed exchange fails with
  // kNetworkFailure, of kind remote and the only failure of that kind, with
  // the cause in `detail`; the log line shows the cause. A form part whose
  // source cannot be read ends the exchange, which fails with
  // kFormSourceFailure, of kind storage. A success longer
  // than allowed fails with kReplyTooLarge; a reply of another status longer
  // than kMaxReplyBytes answers its status with an empty body.
  [[nodiscard]] Result<HttpReply> send(const HttpRequest& request);

  const HttpClientSettings& settings() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Ends every exchange of the process at once, of every client, and fails
// each later one before anything is sent, until resume_exchanges(): a
// process that stops turns this on first, so that no wait on a service that
// never answers holds its end. A cut exchange fails as any failed exchange
// does (kNetworkFailure), the cut named in its detail.
void cut_exchanges();
void resume_exchanges();

// The text of a failure for messages that carry the cause: the detail when
// there is one, else the message.
std::string failure_cause(const Error& e);

// Escapes a text as a URL query value: letters, digits and "-_.~" stay,
// a blank becomes "+", every other byte "%XX".
std::string query_escape(std::string_view text);

}  // namespace orlu::cloud
