#include "cloud/http_client.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <dlfcn.h>
#include <fmt/format.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace orlu::cloud {

namespace {

using Clock = std::chrono::steady_clock;

// libcurl, loaded by the first client instead of at the start of the
// process: it and the libraries it needs (some thirty) are mapped only by a
// process that goes on line, which keeps every start of the programs short.
struct Curl {
  decltype(&::curl_global_init) global_init;
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_easy_perform) easy_perform;
  decltype(&::curl_easy_reset) easy_reset;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_easy_strerror) easy_strerror;
  decltype(&::curl_share_init) share_init;
  decltype(&::curl_share_setopt) share_setopt;
  decltype(&::curl_share_cleanup) share_cleanup;
  decltype(&::curl_url) url;
  decltype(&::curl_url_set) url_set;
  decltype(&::curl_url_get) url_get;
  decltype(&::curl_url_cleanup) url_cleanup;
  decltype(&::curl_free) free;
  decltype(&::curl_slist_append) slist_append;
  decltype(&::curl_slist_free_all) slist_free_all;
  decltype(&::curl_mime_init) mime_init;
  decltype(&::curl_mime_addpart) mime_addpart;
  decltype(&::curl_mime_name) mime_name;
  decltype(&::curl_mime_data) mime_data;
  decltype(&::curl_mime_data_cb) mime_data_cb;
  decltype(&::curl_mime_filename) mime_filename;
  decltype(&::curl_mime_type) mime_type;
  decltype(&::curl_mime_free) mime_free;
};

// The loaded library, initialised once; null when it cannot be loaded (every
// request then fails as one that cannot be created).
const Curl* load_curl() {
  static const Curl* const loaded = []() -> const Curl* {
    void* so = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (so == nullptr) return nullptr;
    bool complete = true;
    auto symbol = [&]<typename F>(F& target, const char* name) {
      target = reinterpret_cast<F>(::dlsym(so, name));
      complete = complete && target != nullptr;
    };
    static Curl c{};
    symbol(c.global_init, "curl_global_init");
    symbol(c.easy_init, "curl_easy_init");
    symbol(c.easy_setopt, "curl_easy_setopt");
    symbol(c.easy_getinfo, "curl_easy_getinfo");
    symbol(c.easy_perform, "curl_easy_perform");
    symbol(c.easy_reset, "curl_easy_reset");
    symbol(c.easy_cleanup, "curl_easy_cleanup");
    symbol(c.easy_strerror, "curl_easy_strerror");
    symbol(c.share_init, "curl_share_init");
    symbol(c.share_setopt, "curl_share_setopt");
    symbol(c.share_cleanup, "curl_share_cleanup");
    symbol(c.url, "curl_url");
    symbol(c.url_set, "curl_url_set");
    symbol(c.url_get, "curl_url_get");
    symbol(c.url_cleanup, "curl_url_cleanup");
    symbol(c.free, "curl_free");
    symbol(c.slist_append, "curl_slist_append");
    symbol(c.slist_free_all, "curl_slist_free_all");
    symbol(c.mime_init, "curl_mime_init");
    symbol(c.mime_addpart, "curl_mime_addpart");
    symbol(c.mime_name, "curl_mime_name");
    symbol(c.mime_data, "curl_mime_data");
    symbol(c.mime_data_cb, "curl_mime_data_cb");
    symbol(c.mime_filename, "curl_mime_filename");
    symbol(c.mime_type, "curl_mime_type");
    symbol(c.mime_free, "curl_mime_free");
    if (!complete || c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
    return &c;
  }();
  return loaded;
}

// The library, where it is known to be loaded: a client exists only with it.
const Curl& curl() { return *load_curl(); }

std::string env_any(const char* upper, const char* lower) {
  for (const char* name : {upper, lower}) {
    const char* v = std::getenv(name);
    if (v != nullptr && *v != '\0') return v;
  }
  return {};
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool is_loopback_host(std::string host) {
  host = lower(std::move(host));
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (host == "localhost") return true;
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

struct Target {
  bool https = false;
  bool loopback = false;
};

// Checks an address before anything is sent.
Result<Target> parse_target(const std::string& url) {
  std::unique_ptr<CURLU, decltype(Curl::url_cleanup)> u(curl().url(), curl().url_cleanup);
  if (!u) return fail("无法创建网络请求");
  if (curl().url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    return fail(ErrorKind::invalid_input, fmt::format("无效的网络地址: {}", url));
  }
  auto part = [&](CURLUPart which) {
    char* text = nullptr;
    std::string out;
    if (curl().url_get(u.get(), which, &text, 0) == CURLUE_OK && text != nullptr) out = text;
    curl().free(text);
    return out;
  };
  std::string scheme = lower(part(CURLUPART_SCHEME));
  std::string host = part(CURLUPART_HOST);
  if ((scheme != "http" && scheme != "https") || host.empty()) {
    return fail(ErrorKind::invalid_input, fmt::format("无效的网络地址: {}", url));
  }
  Target t{scheme == "https", is_loopback_host(host)};
  if (!t.https && !t.loopback)
    return fail(ErrorKind::invalid_input, fmt::format("不安全的网络地址（http 只能用于本机）: {}", url));
  return t;
}

// Where a reply body goes: kept in memory, or handed to the request's sink
// when the reply is a success; never more than the request's limit.
struct BodyTarget {
  CURL* handle = nullptr;
  const HttpRequest* request = nullptr;
  std::string* body = nullptr;
  std::size_t received = 0;
  bool too_large = false;
  bool error_cut = false;  // a reply of another status than 200, too long to keep
};

// Makes room for `more` bytes in a reply body kept in memory, of at most
// `limit` bytes in all. Growing moves the body into a new block while the
// old one is still held, so the block doubles only while it is at most half
// the limit and then grows to the limit at once: a body is moved only while
// both blocks together fit in the limit, and never holds more than it.
void make_room(std::string& body, std::size_t more, std::size_t limit) {
  const std::size_t needed = body.size() + more;
  if (needed <= body.capacity()) return;
  std::size_t grown = std::max(needed, body.capacity() * 2);
  if (grown > limit / 2) grown = std::max(limit, needed);
  body.reserve(grown);
}

size_t write_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<BodyTarget*>(user);
  const std::size_t n = size * count;
  long status = 0;
  curl().easy_getinfo(t->handle, CURLINFO_RESPONSE_CODE, &status);
  // Only a success may be as long as the request allows. The body of any
  // other status is kept to the ordinary limit at most: past it (or when it
  // announces more) the exchange ends and the reply is its status alone.
  const std::size_t limit =
      status == 200 ? t->request->max_reply_bytes : std::min(t->request->max_reply_bytes, kMaxReplyBytes);
  curl_off_t announced = -1;
  const bool announced_over =
      t->received == 0 && curl().easy_getinfo(t->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
      announced > 0 && static_cast<std::uint64_t>(announced) > limit;
  if (announced_over || n > limit - std::min(limit, t->received)) {
    (status == 200 ? t->too_large : t->error_cut) = true;
    return 0;  // ends the exchange
  }
  if (t->request->sink && status == 200) {
    t->received += n;
    return t->request->sink(std::string_view(data, n)) ? n : 0;
  }
  // A body whose length is announced (within the limit) takes its block
  // whole at once and is never moved.
  if (t->received == 0 && announced > 0) t->body->reserve(static_cast<std::size_t>(announced));
  make_room(*t->body, n, limit);
  t->received += n;
  t->body->append(data, n);
  return n;
}

// A form part being read from its source as the body is sent.
struct SourceReading {
  const FormSource* source = nullptr;
  std::uint64_t offset = 0;
  bool* failed = nullptr;  // set when a read fails, for the whole request
};

size_t read_source(char* buffer, size_t size, size_t count, void* user) {
  auto* r = static_cast<SourceReading*>(user);
  const std::uint64_t left = r->source->size - r->offset;
  if (left == 0) return 0;
  const std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(left, size * count));
  const std::size_t n = std::min(r->source->read(r->offset, buffer, room), room);
  if (n == 0) {
    *r->failed = true;
    return CURL_READFUNC_ABORT;
  }
  r->offset += n;
  return n;
}

int seek_source(void* user, curl_off_t offset, int origin) {
  auto* r = static_cast<SourceReading*>(user);
  if (origin != SEEK_SET || offset < 0 || static_cast<std::uint64_t>(offset) > r->source->size) {
    return CURL_SEEKFUNC_FAIL;
  }
  r->offset = static_cast<std::uint64_t>(offset);
  return CURL_SEEKFUNC_OK;
}

// The cause of an exchange ended by cut_exchanges().
constexpr std::string_view kCutCause = "Exchange cut: the program is stopping";

// The sockets of every exchange of the process, opened and closed through
// libcurl's socket callbacks, so that a cut can end the exchanges waiting on
// them: a socket shut down wakes libcurl's wait on it at once, and the
// exchange fails. A socket leaves the set before it is closed, under the
// same lock, so that a cut never reaches a number the system has reused.
struct ExchangeSockets {
  std::mutex mu;
  std::unordered_set<curl_socket_t> open;
  std::atomic<bool> cut{false};
};

ExchangeSockets& exchange_sockets() {
  static auto* sockets = new ExchangeSockets();  // never destroyed: exchanges may outlive main
  return *sockets;
}

curl_socket_t open_socket(void*, curlsocktype, curl_sockaddr* address) {
  ExchangeSockets& s = exchange_sockets();
  std::lock_guard lock(s.mu);
  // No connection opens once the exchanges are cut.
  if (s.cut) return CURL_SOCKET_BAD;
  const curl_socket_t sock = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  if (sock != CURL_SOCKET_BAD) s.open.insert(sock);
  return sock;
}

int close_socket(void*, curl_socket_t sock) {
  ExchangeSockets& s = exchange_sockets();
  std::lock_guard lock(s.mu);
  s.open.erase(sock);
  return ::close(sock);
}

bool exchanges_cut() { return exchange_sockets().cut.load(); }

// Time limits of the connection phase that libcurl does not keep apart:
// opening the TCP connection, then the TLS handshake.
struct ConnectWatch {
  CURL* handle = nullptr;
  bool https = false;
  Clock::time_point start;
  std::chrono::milliseconds connect_limit{};
  std::chrono::milliseconds tls_limit{};
  bool connected = false;  // the request is about to be sent on a ready connection
  std::string abort_reason;
};

int on_ready(void* user, char*, char*, int, int) {
  static_cast<ConnectWatch*>(user)->connected = true;
  return CURL_PREREQFUNC_OK;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* w = static_cast<ConnectWatch*>(user);
  // A wait that no socket shows (a name being resolved) ends here.
  if (exchanges_cut()) return 1;
  if (w->connected) return 0;
  curl_off_t tcp_us = 0;
  curl().easy_getinfo(w->handle, CURLINFO_CONNECT_TIME_T, &tcp_us);
  auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - w->start);
  if (tcp_us == 0) {
    if (elapsed > w->connect_limit) {
      w->abort_reason = fmt::format("Connection timed out after {} milliseconds", w->connect_limit.count());
      return 1;
    }
    return 0;
  }
  if (w->https && elapsed - std::chrono::microseconds(tcp_us) > w->tls_limit) {
    w->abort_reason = fmt::format("TLS handshake timed out after {} milliseconds", w->tls_limit.count());
    return 1;
  }
  return 0;
}

}  // namespace

ProxyEnv ProxyEnv::from_environment() {
  return {env_any("HTTPS_PROXY", "https_proxy"), env_any("HTTP_PROXY", "http_proxy"), env_any("NO_PROXY", "no_proxy")};
}

struct HttpClient::Impl {
  HttpClientSettings settings;
  CURLSH* share = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> share_locks;

  // Handles that finished a request, each with its live connection, the
  // most recently used last.
  struct Idle {
    CURL* handle;
    Clock::time_point since;
  };
  std::mutex pool_mu;
  std::vector<Idle> idle;

  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Impl*>(user)->share_locks[data].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) { static_cast<Impl*>(user)->share_locks[data].unlock(); }

  explicit Impl(HttpClientSettings s) : settings(std::move(s)) {
    // Without the library the client sends nothing (see send).
    if (load_curl() == nullptr) return;
    share = curl().share_init();
    if (share != nullptr) {
      curl().share_setopt(share, CURLSHOPT_LOCKFUNC, &Impl::lock);
      curl().share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Impl::unlock);
      curl().share_setopt(share, CURLSHOPT_USERDATA, this);
      curl().share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
      curl().share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
  }

  ~Impl() {
    for (auto& i : idle) curl().easy_cleanup(i.handle);
    if (share != nullptr) curl().share_cleanup(share);
  }

  CURL* acquire() {
    std::vector<Idle> stale;
    CURL* h = nullptr;
    {
      std::lock_guard lock(pool_mu);
      // The newest handle is the last; when it has idled too long, all have.
      if (!idle.empty() && Clock::now() - idle.back().since > settings.idle_timeout) stale.swap(idle);
      if (!idle.empty()) {
        h = idle.back().handle;
        idle.pop_back();
      }
    }
    for (auto& s : stale) curl().easy_cleanup(s.handle);
    return h != nullptr ? h : curl().easy_init();
  }

  void release(CURL* h) {
    CURL* dropped = nullptr;
    {
      std::lock_guard lock(pool_mu);
      if (settings.max_idle_connections == 0) {
        dropped = h;
      } else {
        if (idle.size() >= settings.max_idle_connections) {
          dropped = idle.front().handle;
          idle.erase(idle.begin());
        }
        idle.push_back({h, Clock::now()});
      }
    }
    if (dropped != nullptr) curl().easy_cleanup(dropped);
  }

  void apply_proxy(CURL* h, const Target& t) const {
    const std::string& proxy = t.https ? settings.proxy.https_proxy : settings.proxy.http_proxy;
    // An empty text turns libcurl's own reading of the environment off.
    curl().easy_setopt(h, CURLOPT_PROXY, t.loopback ? "" : proxy.c_str());
    curl().easy_setopt(h, CURLOPT_NOPROXY, settings.proxy.no_proxy.c_str());
  }

  void apply_settings(CURL* h, const Target& t) const {
    curl().easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl().easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl().easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl().easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.exchange_timeout.count()));
    // The whole connection phase; the watch keeps its two parts apart.
    curl().easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                       static_cast<long>((settings.connect_timeout + settings.tls_timeout).count()));
    curl().easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
    curl().easy_setopt(h, CURLOPT_TCP_KEEPIDLE, static_cast<long>(settings.keepalive_interval.count()));
    curl().easy_setopt(h, CURLOPT_TCP_KEEPINTVL, static_cast<long>(settings.keepalive_interval.count()));
    curl().easy_setopt(h, CURLOPT_MAXAGE_CONN, static_cast<long>(settings.idle_timeout.count()));
    curl().easy_setopt(h, CURLOPT_MAXCONNECTS, 1L);
    curl().easy_setopt(h, CURLOPT_EXPECT_100_TIMEOUT_MS, static_cast<long>(settings.expect_continue_timeout.count()));
    curl().easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
    curl().easy_setopt(h, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl().easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl().easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.trusted_roots_pem.empty()) {
      const std::string& pem = settings.trusted_roots_pem;
      curl_blob blob{const_cast<char*>(pem.data()), pem.size(), CURL_BLOB_COPY};
      curl().easy_setopt(h, CURLOPT_CAINFO_BLOB, &blob);
      // The system's trust store is not consulted.
      curl().easy_setopt(h, CURLOPT_CAINFO, nullptr);
      curl().easy_setopt(h, CURLOPT_CAPATH, nullptr);
    }
    if (share != nullptr) curl().easy_setopt(h, CURLOPT_SHARE, share);
    // A connection keeps the closing callback it was opened with, beyond
    // the reset of its handle.
    curl().easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, &open_socket);
    curl().easy_setopt(h, CURLOPT_CLOSESOCKETFUNCTION, &close_socket);
    apply_proxy(h, t);
  }

  void log(std::string_view line) const {
    if (settings.log) settings.log(line);
  }
};

HttpClient::HttpClient(HttpClientSettings settings) : impl_(std::make_unique<Impl>(std::move(settings))) {}

HttpClient::~HttpClient() = default;

const HttpClientSettings& HttpClient::settings() const { return impl_->settings; }

Result<HttpReply> HttpClient::send(const HttpRequest& request) {
  if (load_curl() == nullptr) return fail("无法创建网络请求");
  auto target = parse_target(request.url);
  if (!target) return std::unexpected(target.error());
  if (exchanges_cut()) {
    impl_->log(fmt::format("[HTTP] {} {} -> 错误 {} (0.00s)", request.method, request.url, kCutCause));
    return fail(ErrorKind::remote, std::string(kNetworkFailure), std::string(kCutCause));
  }
  CURL* h = impl_->acquire();
  if (h == nullptr) return fail("无法创建网络请求");

  impl_->apply_settings(h, *target);
  curl().easy_setopt(h, CURLOPT_URL, request.url.c_str());
  if (request.exchange_timeout) {
    curl().easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.exchange_timeout->count()));
  }
  std::unique_ptr<curl_mime, decltype(Curl::mime_free)> mime(nullptr, curl().mime_free);
  // Where each part with a source is in its reading; they outlive the mime.
  std::vector<SourceReading> readings;
  bool source_failed = false;
  if (!request.form.empty()) {
    readings.reserve(request.form.size());
    mime.reset(curl().mime_init(h));
    if (!mime) {
      curl().easy_reset(h);
      impl_->release(h);
      return fail("无法创建网络请求");
    }
    for (const auto& part : request.form) {
      curl_mimepart* p = curl().mime_addpart(mime.get());
      bool built = p != nullptr && curl().mime_name(p, part.name.c_str()) == CURLE_OK;
      if (built && part.source) {
        SourceReading& reading = readings.emplace_back(SourceReading{&*part.source, 0, &source_failed});
        built = curl().mime_data_cb(p, static_cast<curl_off_t>(part.source->size), &read_source, &seek_source, nullptr,
                                    &reading) == CURLE_OK;
      } else if (built) {
        built = curl().mime_data(p, part.value.data(), part.value.size()) == CURLE_OK;
      }
      if (built && part.file_name) {
        built = curl().mime_filename(p, part.file_name->c_str()) == CURLE_OK &&
                curl().mime_type(
                    p, part.content_type.empty() ? "application/octet-stream" : part.content_type.c_str()) == CURLE_OK;
      }
      if (!built) {
        mime.reset();
        curl().easy_reset(h);
        impl_->release(h);
        return fail("创建表单失败");
      }
    }
    curl().easy_setopt(h, CURLOPT_MIMEPOST, mime.get());
  } else if (request.method == "GET") {
    curl().easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else if (request.method == "POST" && request.body) {
    curl().easy_setopt(h, CURLOPT_POST, 1L);
  } else {
    curl().easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  if (request.body && request.form.empty()) {
    curl().easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    curl().easy_setopt(h, CURLOPT_POSTFIELDS, request.body->data());
  }
  curl_slist* headers = nullptr;
  for (const auto& line : request.headers) headers = curl().slist_append(headers, line.c_str());
  curl().easy_setopt(h, CURLOPT_HTTPHEADER, headers);

  HttpReply reply;
  BodyTarget body_target{h, &request, &reply.body};
  curl().easy_setopt(h, CURLOPT_WRITEFUNCTION, &write_body);
  curl().easy_setopt(h, CURLOPT_WRITEDATA, &body_target);
  // A reply that announces a longer body is refused before it is read (one
  // of another status than 200 by write_body, at the ordinary limit).
  curl().easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_reply_bytes));
  std::array<char, CURL_ERROR_SIZE> error_text{};
  curl().easy_setopt(h, CURLOPT_ERRORBUFFER, error_text.data());

  auto start = Clock::now();
  ConnectWatch watch{h, target->https, start, impl_->settings.connect_timeout, impl_->settings.tls_timeout};
  curl().easy_setopt(h, CURLOPT_PREREQFUNCTION, &on_ready);
  curl().easy_setopt(h, CURLOPT_PREREQDATA, &watch);
  curl().easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &on_progress);
  curl().easy_setopt(h, CURLOPT_XFERINFODATA, &watch);
  curl().easy_setopt(h, CURLOPT_NOPROGRESS, 0L);

  CURLcode rc = curl().easy_perform(h);
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  curl().easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply.status);
  // Nothing of this request may outlive it in the pooled handle; the live
  // connection stays.
  curl().easy_reset(h);
  curl().slist_free_all(headers);
  mime.reset();
  impl_->release(h);

  if (body_target.error_cut) {
    impl_->log(fmt::format("[HTTP] {} {} -> {} (回复超过 {} 字节，未保留) ({:.2f}s)", request.method, request.url,
                           reply.status, kMaxReplyBytes, seconds));
    std::string().swap(reply.body);
    return reply;
  }
  if (body_target.too_large || rc == CURLE_FILESIZE_EXCEEDED) {
    impl_->log(fmt::format("[HTTP] {} {} -> 回复超过 {} 字节 ({:.2f}s)", request.method, request.url,
                           request.max_reply_bytes, seconds));
    return fail(std::string(kReplyTooLarge));
  }
  if (source_failed) {
    impl_->log(fmt::format("[HTTP] {} {} -> {} ({:.2f}s)", request.method, request.url, kFormSourceFailure, seconds));
    return fail(ErrorKind::storage, std::string(kFormSourceFailure));
  }
  if (rc != CURLE_OK) {
    std::string cause = exchanges_cut()               ? std::string(kCutCause)
                        : !watch.abort_reason.empty() ? watch.abort_reason
                        : error_text[0] != '\0'       ? std::string(error_text.data())
                                                      : std::string(curl().easy_strerror(rc));
    impl_->log(fmt::format("[HTTP] {} {} -> 错误 {} ({:.2f}s)", request.method, request.url, cause, seconds));
    return fail(ErrorKind::remote, std::string(kNetworkFailure), std::move(cause));
  }
  impl_->log(fmt::format("[HTTP] {} {} -> {} ({:.2f}s)", request.method, request.url, reply.status, seconds));
  return reply;
}

void cut_exchanges() {
  ExchangeSockets& s = exchange_sockets();
  std::lock_guard lock(s.mu);
  s.cut = true;
  for (curl_socket_t sock : s.open) ::shutdown(sock, SHUT_RDWR);
}

void resume_exchanges() { exchange_sockets().cut = false; }

std::string failure_cause(const Error& e) { return e.detail.empty() ? e.message : e.detail; }

std::string query_escape(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                 c == '.' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

}  // namespace orlu::cloud
