#include "app/serve_transport.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <malloc.h>
#include <netinet/in.h>
#include <openssl/crypto.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "app/serve_files.h"
#include "app/serve_page_hook.h"
#include "base/hex.h"
#include "base/json.h"
#include "platform/assets.h"
#include "platform/private_files.h"

namespace orlu {

namespace {

constexpr std::string_view kCallPrefix = "/api/call/";
constexpr std::string_view kUploadPath = "/api/upload";
constexpr std::string_view kDownloadPrefix = "/api/download/";
// The page's answer to a chooser (see serve_files.h), as JSON; the page
// percent-encodes it, and the library decodes every header's value.
constexpr const char* kDialogAnswerHeader = "X-Psi-Dialog";
// The name of an uploaded file (percent-encoded by the page, decoded by the library).
constexpr const char* kFileNameHeader = "X-Psi-File-Name";
// The download a call's operation wrote, for the page to fetch.
constexpr const char* kDownloadHeader = "X-Psi-Download";
constexpr const char* kUploadTooLarge = "上传的文件过大（最大 1 GB）";
constexpr const char* kBodyTooLarge = "调用参数过大";
constexpr const char* kNotJson = "调用参数不是有效的 JSON";
constexpr const char* kBusy = "服务器繁忙，请稍后再试";
// A call holding at least this much of the call memory gives the freed
// memory back to the system when it ends.
constexpr std::size_t kLargeCall = 4u << 20;
// An answer at least this long gives the memory it was made of back to the
// system once it is made.
constexpr std::size_t kLargeAnswer = 1u << 20;
// The first share of a body sent in chunks; it doubles as the body grows.
constexpr std::size_t kFirstChunkShare = 64u << 10;
// Bodies up to this size are not measured before decoding: their share is
// taken for the costliest shape.
constexpr std::size_t kMeasuredBody = 64u << 10;
constexpr std::size_t kCostliestDecoding = 32;

// The memory of the calls being read and decoded at once. Each call takes
// its share before it reads or decodes more, waiting briefly for room; once
// the server stops, no call waits for room nor takes any.
class CallMemory {
 public:
  explicit CallMemory(std::size_t capacity) : capacity_(capacity) {}
  std::size_t capacity() const { return capacity_; }

  bool take(std::size_t bytes, std::chrono::milliseconds wait) {
    std::unique_lock lock(mu_);
    const bool room = freed_.wait_for(lock, wait, [&] { return stopped_ || bytes <= capacity_ - used_; });
    if (!room || stopped_) return false;
    used_ += bytes;
    return true;
  }
  void stop() {
    {
      std::lock_guard lock(mu_);
      stopped_ = true;
    }
    freed_.notify_all();
  }
  void give_back(std::size_t bytes) {
    {
      std::lock_guard lock(mu_);
      used_ -= bytes;
    }
    freed_.notify_all();
  }

 private:
  const std::size_t capacity_;
  std::mutex mu_;
  std::condition_variable freed_;
  std::size_t used_ = 0;
  bool stopped_ = false;
};

// One call's share of the call memory, given back when the call ends; a
// large one then hands the freed memory back to the system, so that a
// burst of large bodies leaves the process near its idle size.
class CallShare {
 public:
  explicit CallShare(CallMemory& memory) : memory_(memory) {}
  ~CallShare() {
    if (held_ == 0) return;
    memory_.give_back(held_);
    if (held_ >= kLargeCall) ::malloc_trim(0);
  }
  CallShare(const CallShare&) = delete;
  CallShare& operator=(const CallShare&) = delete;

  std::size_t held() const { return held_; }
  void shrink_to(std::size_t total) {
    if (total >= held_) return;
    memory_.give_back(held_ - total);
    held_ = total;
  }
  // Grows the share to `total` bytes; false when no room came in time.
  bool grow_to(std::size_t total) {
    if (total <= held_) return true;
    if (!memory_.take(total - held_, std::chrono::milliseconds(kServeBusyWaitMilliseconds))) return false;
    held_ = total;
    return true;
  }

 private:
  CallMemory& memory_;
  std::size_t held_ = 0;
};

// The bytes a heap block of `n` bytes takes with the allocator's header.
constexpr std::size_t heap_block(std::size_t n) { return std::max<std::size_t>(32, (n + 8 + 15) / 16 * 16); }

// Estimates the memory of a JSON text once decoded, from one pass over it
// that builds nothing: every value, the containers with their growth, and
// the text of strings and keys too long to live inside the string itself.
class DecodedSize final : public nlohmann::json_sax<Json> {
 public:
  // The values, and the longest text once more: the parser builds each
  // text in a buffer of its own before the value takes it.
  std::size_t total() const { return total_ + longest_; }

  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool string(string_t& text) override {
    longest_ = std::max(longest_, text.size());
    total_ += heap_block(sizeof(std::string)) + long_text(text.size());
    return value();
  }
  bool binary(binary_t&) override { return value(); }
  bool start_object(std::size_t) override { return open(); }
  bool key(string_t& text) override {
    longest_ = std::max(longest_, text.size());
    total_ += long_text(text.size());
    return true;
  }
  bool end_object() override { return close(sizeof(Json::object_t::value_type)); }
  bool start_array(std::size_t) override { return open(); }
  bool end_array() override { return close(sizeof(Json)); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  static std::size_t long_text(std::size_t size) { return size < 16 ? 0 : heap_block(size + 1); }
  bool value() {
    if (counts_.empty()) total_ += sizeof(Json);
    else ++counts_.back();
    return true;
  }
  bool open() {
    value();
    // The container itself, a vector in its own block.
    total_ += heap_block(sizeof(std::vector<Json>));
    counts_.push_back(0);
    return true;
  }
  bool close(std::size_t element) {
    // Elements are added one at a time: the capacity doubles.
    total_ += counts_.back() == 0 ? 0 : heap_block(std::bit_ceil(counts_.back()) * element);
    counts_.pop_back();
    return true;
  }

  std::size_t total_ = 0;
  std::size_t longest_ = 0;
  std::vector<std::size_t> counts_;
};

// The estimated memory of `body` once decoded; none when it is no JSON.
std::optional<std::size_t> decoded_size(const std::string& body) {
  if (body.size() <= kMeasuredBody) return body.size() * kCostliestDecoding;
  DecodedSize size;
  if (!Json::sax_parse(body, &size)) return std::nullopt;
  return size.total();
}

// Runs every connection on a worker of its own, up to `limit` at once, so
// that clients that send slowly or not at all hold only their own worker. A
// connection beyond the limit is run at once on the accepting thread itself,
// which turns it away (see TransportServer), instead of waiting for a worker.
class ConnectionWorkers final : public httplib::TaskQueue {
 public:
  explicit ConnectionWorkers(std::size_t limit) : limit_(limit) {}
  ~ConnectionWorkers() override { shutdown(); }
  ConnectionWorkers(const ConnectionWorkers&) = delete;
  ConnectionWorkers& operator=(const ConnectionWorkers&) = delete;

  void enqueue(std::function<void()> fn) override {
    {
      std::lock_guard lock(mu_);
      if (open_ < limit_) {
        ++open_;
        jobs_.push_back(std::move(fn));
        if (idle_ < jobs_.size() && workers_.size() < limit_) workers_.emplace_back([this] { work(); });
        ready_.notify_one();
        return;
      }
    }
    fn();
  }
  void shutdown() override {
    {
      std::lock_guard lock(mu_);
      stopping_ = true;
    }
    ready_.notify_all();
    for (auto& w : workers_) {
      if (w.joinable()) w.join();
    }
  }

 private:
  void work() {
    std::unique_lock lock(mu_);
    for (;;) {
      ++idle_;
      ready_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
      --idle_;
      if (jobs_.empty()) return;  // stopping, nothing left
      auto fn = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      fn();
      lock.lock();
      --open_;
    }
  }

  const std::size_t limit_;
  std::mutex mu_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> workers_;  // only the accepting thread adds
  std::size_t idle_ = 0;
  std::size_t open_ = 0;  // connections queued or being served
  bool stopping_ = false;
};

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds to_milliseconds(time_t sec, time_t usec) {
  return std::chrono::seconds(sec) +
         std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::microseconds(usec));
}

// The stop of the server as its connections see it: a flag that every read
// and write of a connection looks at, and a descriptor that turns readable
// at the stop, which every wait of a connection watches beside its socket.
// So a stop ends at once the connections being read or waiting to write,
// however slowly their clients send or read; a call already running is not
// cut short, and its answer goes out as far as the socket takes it at once.
class StopSignal {
 public:
  StopSignal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~StopSignal() {
    if (fd_ >= 0) ::close(fd_);
  }
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  void raise() {
    if (raised_.exchange(true) || fd_ < 0) return;
    const std::uint64_t one = 1;
    (void)!::write(fd_, &one, sizeof one);
  }
  bool raised() const { return raised_.load(); }
  // -1 when the system gave none: waits then look at the flag every 100 ms.
  int fd() const { return fd_; }

 private:
  const int fd_;
  std::atomic<bool> raised_{false};
};

// Waits until the socket is ready for `events`, at most `limit`; false at
// once when the server stops first.
bool wait_ready(int fd, short events, std::chrono::milliseconds limit, const StopSignal& stop) {
  constexpr std::chrono::milliseconds kStopLook(100);
  const auto until = Clock::now() + limit;
  std::array<pollfd, 2> p{{{fd, events, 0}, {stop.fd(), POLLIN, 0}}};
  const nfds_t watched = stop.fd() >= 0 ? 2 : 1;
  for (;;) {
    if (stop.raised()) return false;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
    if (watched == 1) left = std::min(left, kStopLook);
    const int ms = static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, INT_MAX));
    const int n = ::poll(p.data(), watched, ms);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (p[0].revents != 0) return true;
    if (n == 0 && Clock::now() >= until) return false;
  }
}

// One accepted connection, read through a buffer: each read waits at most
// the read limit, and all reads of one request end by its deadline, so that
// a client trickling its headers holds its worker for a bounded time; once
// the server stops, nothing more is read and no write waits for room. Bytes
// already there are taken without waiting. An answer's small writes (its
// headers, a short body) are gathered and go out together in one send when
// the request is done (flush) or before the connection waits for input, so
// that the client reads the whole answer at once; a large write goes out at
// once, after what was gathered.
class ConnectionStream final : public httplib::Stream {
 public:
  ConnectionStream(int sock, std::chrono::milliseconds read_limit, std::chrono::milliseconds write_limit,
                   const StopSignal& stop)
      : sock_(sock), read_limit_(read_limit), write_limit_(write_limit), stop_(stop) {}

  // Waits up to `limit` for the first bytes of a request while `serving`
  // holds; true when they are there.
  template <typename Serving>
  bool await_request(std::chrono::milliseconds limit, Serving serving) {
    const auto until = Clock::now() + limit;
    while (serving()) {
      if (begin_ < end_) return true;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
      if (left.count() <= 0) return false;
      if (wait_ready(sock_, POLLIN, std::min(left, std::chrono::milliseconds(100)), stop_)) return true;
    }
    return false;
  }
  // All reads of the request being served end by `deadline`.
  void read_until(Clock::time_point deadline) { deadline_ = deadline; }

  // Sends what the answer has gathered; false when it cannot go out in time.
  bool flush() {
    const bool sent = send_all(pending_.data(), pending_.size());
    pending_.clear();
    if (pending_.capacity() > kGathered) std::string().swap(pending_);
    return sent;
  }

  // Waiting for input sends what was gathered first: the client may wait
  // for it (an interim "100 Continue" before it sends the body).
  bool is_readable() const override {
    if (stop_.raised()) return false;
    if (begin_ < end_) return true;
    if (!pending_.empty() && !const_cast<ConnectionStream*>(this)->flush()) return false;
    return wait_readable();
  }
  bool is_writable() const override { return wait_ready(sock_, POLLOUT, write_limit_, stop_); }

  // A request still being read when the server stops is read no further:
  // its connection ends with the answer its handler gives to a body cut
  // short (a call's is 503), or without one while its headers are read.
  ssize_t read(char* ptr, size_t size) override {
    if (stop_.raised()) return -1;
    if (begin_ == end_) {
      if (size >= buffer_.size()) return receive(ptr, size);
      const ssize_t n = receive(buffer_.data(), buffer_.size());
      if (n <= 0) return n;
      begin_ = 0;
      end_ = static_cast<std::size_t>(n);
    }
    const std::size_t n = std::min(size, end_ - begin_);
    std::memcpy(ptr, buffer_.data() + begin_, n);
    begin_ += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char* ptr, size_t size) override {
    if (pending_.size() + size <= kGathered) {
      pending_.append(ptr, size);
      return static_cast<ssize_t>(size);
    }
    if (!flush()) return -1;
    if (size <= kGathered) {
      pending_.append(ptr, size);
      return static_cast<ssize_t>(size);
    }
    return send_all(ptr, size) ? static_cast<ssize_t>(size) : -1;
  }
  // The addresses of a connection do not change: asked of the system once.
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    if (!remote_.known) remote_ = address_of(::getpeername);
    ip = remote_.ip;
    port = remote_.port;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    if (!local_.known) local_ = address_of(::getsockname);
    ip = local_.ip;
    port = local_.port;
  }
  socket_t socket() const override { return sock_; }

 private:
  // The most an answer gathers before its bytes go out.
  static constexpr std::size_t kGathered = 16u << 10;

  struct Address {
    bool known = false;
    std::string ip;
    int port = 0;
  };

  bool before_deadline() const { return Clock::now() < deadline_; }
  bool wait_readable() const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
    return left.count() > 0 && wait_ready(sock_, POLLIN, std::min(left, read_limit_), stop_);
  }
  // Takes the bytes already there, else waits for them as the limits allow.
  ssize_t receive(char* ptr, std::size_t size) {
    if (!before_deadline()) return -1;
    if (!pending_.empty() && !flush()) return -1;
    bool waited = false;
    for (;;) {
      const ssize_t n = ::recv(sock_, ptr, size, MSG_DONTWAIT);
      if (n >= 0) return n;
      if (errno == EINTR) continue;
      if ((errno != EAGAIN && errno != EWOULDBLOCK) || waited) return -1;
      if (!wait_readable()) return -1;
      waited = true;
    }
  }
  // Sends all of `size` bytes, each wait for room in the socket at most the
  // write limit.
  bool send_all(const char* ptr, std::size_t size) {
    while (size > 0) {
      const ssize_t n = ::send(sock_, ptr, size, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n > 0) {
        ptr += n;
        size -= static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) || !is_writable()) return false;
    }
    return true;
  }
  Address address_of(int (*name)(int, sockaddr*, socklen_t*)) const {
    Address out;
    out.known = true;
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (name(sock_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return out;
    std::array<char, INET6_ADDRSTRLEN> text{};
    if (address.ss_family == AF_INET) {
      const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
      ::inet_ntop(AF_INET, &v4->sin_addr, text.data(), text.size());
      out.port = ntohs(v4->sin_port);
    } else if (address.ss_family == AF_INET6) {
      const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
      ::inet_ntop(AF_INET6, &v6->sin6_addr, text.data(), text.size());
      out.port = ntohs(v6->sin6_port);
    }
    out.ip = text.data();
    return out;
  }

  const int sock_;
  const std::chrono::milliseconds read_limit_;
  const std::chrono::milliseconds write_limit_;
  const StopSignal& stop_;
  Clock::time_point deadline_ = Clock::now();
  std::array<char, 4096> buffer_{};
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::string pending_;
  mutable Address remote_;
  mutable Address local_;
};

// A request being served, as its handlers reach it through the server (see
// TransportServer::find): the connection it came on, and whether that
// connection ends with the answer.
struct ServedRequest {
  ConnectionStream& stream;
  bool close_after_answer = false;
};

// The library's server with connections served by ConnectionStream, and
// those beyond the bound answered 503 and closed unread.
class TransportServer final : public httplib::Server {
 public:
  explicit TransportServer(std::chrono::seconds request_limit) : request_limit_(request_limit) {
    // An answer that says the connection ends (a refusal that leaves the
    // body unread, whose rest cannot be told from a next request) ends it.
    set_post_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      if (res.get_header_value("Connection") == "close") {
        if (ServedRequest* served = find(req)) served->close_after_answer = true;
      }
    });
  }

  // Accepts and serves connections on the calling thread until halted.
  void accept_here() {
    accepting_ = std::this_thread::get_id();
    listen_after_bind();
  }
  // Ends the serving: connections being read or written end at once (see
  // StopSignal), then the library stops accepting and, once every
  // connection's worker is done, returns from its listening.
  void halt() {
    stop_.raise();
    if (is_running()) stop();
  }
  bool halted() const { return stop_.raised(); }
  // Lets the reading of `req` (an upload's) go on until `deadline`.
  void read_until(const httplib::Request& req, Clock::time_point deadline) {
    if (ServedRequest* served = find(req)) served->stream.read_until(deadline);
  }

 private:
  // The request `req` is, while it is served; none for one whose headers
  // were never read whole (answered at once, its connection ended).
  ServedRequest* find(const httplib::Request& req) {
    std::lock_guard lock(served_mu_);
    auto it = served_.find(&req);
    return it == served_.end() ? nullptr : it->second;
  }

  bool process_and_close_socket(socket_t sock) override {
    bool ok = false;
    // Run on the accepting thread itself: no worker had room for it.
    if (std::this_thread::get_id() == accepting_) {
      static const std::string busy = [] {
        const std::string body = to_text(Json{{"error", kBusy}});
        return fmt::format(
            "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json; charset=utf-8\r\n"
            "Content-Length: {}\r\nConnection: close\r\n\r\n{}",
            body.size(), body);
      }();
      // A fresh connection's send buffer is empty: this never waits.
      (void)::send(sock, busy.data(), busy.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    } else {
      ok = serve(sock);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
  }

  bool serve(socket_t sock) {
    ConnectionStream strm(sock, to_milliseconds(read_timeout_sec_, read_timeout_usec_),
                          to_milliseconds(write_timeout_sec_, write_timeout_usec_), stop_);
    auto serving = [this] { return !stop_.raised() && svr_sock_ != INVALID_SOCKET; };
    bool ok = false;
    for (std::size_t left = keep_alive_max_count_; left > 0; --left) {
      if (!strm.await_request(std::chrono::seconds(keep_alive_timeout_sec_), serving)) break;
      strm.read_until(Clock::now() + request_limit_);
      ServedRequest served{strm};
      const httplib::Request* entered = nullptr;
      bool closed = false;
      ok = process_request(strm, left == 1, closed, [&](httplib::Request& req) {
        entered = &req;
        std::lock_guard lock(served_mu_);
        served_.emplace(&req, &served);
      });
      if (entered != nullptr) {
        std::lock_guard lock(served_mu_);
        served_.erase(entered);
      }
      // The answer goes out before the connection is kept or closed.
      if (!strm.flush()) ok = false;
      // A request never entered was answered before its headers were read
      // whole: nothing after it on the connection can be told apart.
      if (!ok || closed || entered == nullptr || served.close_after_answer) break;
    }
    return ok;
  }

  const std::chrono::seconds request_limit_;
  StopSignal stop_;
  // Set before the first connection is accepted.
  std::thread::id accepting_;
  std::mutex served_mu_;
  std::unordered_map<const httplib::Request*, ServedRequest*> served_;
};

// Whether the body the headers announce is within the limit of a call; one
// sent in chunks is held to the same limit as it is read.
bool body_within_limit(const httplib::Request& req) {
  if (!req.has_header("Content-Length")) return true;
  if (req.get_header_value_count("Content-Length") != 1) return false;
  const std::string text = req.get_header_value("Content-Length");
  std::size_t length = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), length);
  return ec == std::errc() && end == text.data() + text.size() && length <= kServeMaxCallBody;
}

// The body length the headers announce (checked above to be one number
// within the limit); 0 when they announce none.
std::size_t announced_length(const httplib::Request& req) {
  if (!req.has_header("Content-Length")) return 0;
  const std::string text = req.get_header_value("Content-Length");
  std::size_t length = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), length);
  return ec == std::errc() && length <= kServeMaxCallBody ? length : 0;
}

// Whether an upload's announced length is within the limit of an upload.
bool upload_within_limit(const httplib::Request& req) {
  if (!req.has_header("Content-Length")) return true;
  if (req.get_header_value_count("Content-Length") != 1) return false;
  const std::string text = req.get_header_value("Content-Length");
  std::uint64_t length = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), length);
  return ec == std::errc() && end == text.data() + text.size() && length <= kServeMaxUpload;
}

// Whether `name` can name an operation: anything else is answered unread,
// before the library would read its body whole for want of a handler.
bool operation_name(std::string_view name) {
  return !name.empty() && std::ranges::all_of(name, [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
  });
}

// "attachment" with the file's name: a plain fallback, and the name itself
// in UTF-8, percent-encoded.
std::string content_disposition(std::string_view name) {
  std::string plain;
  std::string encoded;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    const bool safe =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    plain += u >= 0x20 && u < 0x7f && c != '"' && c != '\\' ? c : '_';
    if (safe) {
      encoded += c;
    } else {
      encoded += fmt::format("%{:02X}", u);
    }
  }
  return fmt::format("attachment; filename=\"{}\"; filename*=UTF-8''{}", plain, encoded);
}

bool same_secret(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

void answer_error(httplib::Response& res, int status, const std::string& text) {
  Json body = Json::object();
  body["error"] = text;
  res.status = status;
  res.set_content(to_text(body), "application/json; charset=utf-8");
}

// The same for a request whose body is left unread: the connection ends
// with the answer, as the rest of the body cannot be told from a next
// request.
void refuse_unread(httplib::Response& res, int status, const std::string& text) {
  answer_error(res, status, text);
  res.set_header("Connection", "close");
}

// The text of an answer the server gives without a handler of ours.
const char* status_text(int status) {
  switch (status) {
    case 400:
      return "请求格式错误";
    case 404:
      return "请求的地址不存在";
    case 405:
      return "不支持的请求方法";
    case 413:
      return kBodyTooLarge;
    case 414:
      return "请求地址过长";
    case 416:
      return "请求的范围无效";
    case 503:
      return kBusy;
    default:
      return "请求无法处理";
  }
}

// Whether a request may be served, from its headers alone, before any body
// is read: Host and Origin must name this server (once each; anything else
// is another site), a call or an upload must carry the token, a download
// the token in its query, and a body must be within its limit. A refusal
// answers at once.
httplib::Server::HandlerResponse admit(const httplib::Request& req, httplib::Response& res, int port,
                                       const std::string& token, bool files) {
  using Answer = httplib::Server::HandlerResponse;
  const std::string a = fmt::format("127.0.0.1:{}", port);
  const std::string b = fmt::format("localhost:{}", port);
  const std::string host = req.get_header_value("Host");
  if (req.get_header_value_count("Host") != 1 || (host != a && host != b)) {
    refuse_unread(res, 403, "拒绝访问：Host 不匹配");
    return Answer::Handled;
  }
  if (const std::size_t origins = req.get_header_value_count("Origin"); origins > 0) {
    const std::string origin = req.get_header_value("Origin");
    if (origins > 1 || (origin != "http://" + a && origin != "http://" + b)) {
      refuse_unread(res, 403, "拒绝访问：Origin 不匹配");
      return Answer::Handled;
    }
  }
  // Only calls and uploads carry a body, and only through their handlers,
  // which count it as it arrives: no other request has its body read.
  const bool call = req.path.starts_with(kCallPrefix);
  const bool upload = files && req.path == kUploadPath;
  if (call || upload ? req.method != "POST" : req.method != "GET" && req.method != "HEAD") {
    refuse_unread(res, 405, "不支持的请求方法");
    return Answer::Handled;
  }
  // A download is fetched by the page's link, which carries no headers of
  // its own: the token is in its query.
  if (files && req.path.starts_with(kDownloadPrefix) &&
      (req.get_param_value_count("token") != 1 || !same_secret(req.get_param_value("token"), token))) {
    refuse_unread(res, 401, "未授权的下载");
    return Answer::Handled;
  }
  if (call || upload) {
    if (req.get_header_value_count("X-Psi-Token") != 1 || !same_secret(req.get_header_value("X-Psi-Token"), token)) {
      refuse_unread(res, 401, "未授权的调用");
      return Answer::Handled;
    }
  }
  if (upload) {
    if (!upload_within_limit(req)) {
      refuse_unread(res, 413, kUploadTooLarge);
      return Answer::Handled;
    }
    if (req.is_multipart_form_data()) {
      refuse_unread(res, 400, "上传的文件格式无效");
      return Answer::Handled;
    }
  }
  if (call) {
    if (const std::string name(req.path.substr(kCallPrefix.size())); !operation_name(name)) {
      refuse_unread(res, 404, status_text(404));
      return Answer::Handled;
    }
    if (!body_within_limit(req)) {
      refuse_unread(res, 413, kBodyTooLarge);
      return Answer::Handled;
    }
    if (req.is_multipart_form_data()) {
      refuse_unread(res, 400, kNotJson);
      return Answer::Handled;
    }
  }
  return Answer::Unhandled;
}

// Why a call is not run: its status and text, and whether its body was left
// unread (its connection then ends with the answer).
struct Refusal {
  int status = 0;
  std::string text;
  bool unread = false;
};

void answer_refusal(httplib::Response& res, const Refusal& refusal) {
  if (refusal.unread) {
    refuse_unread(res, refusal.status, refusal.text);
  } else {
    answer_error(res, refusal.status, refusal.text);
  }
}

// The calls of the page: each call's body is read and decoded within its
// share of the call memory, then its operation runs with the page's answer
// to a chooser it carries, and its outcome is answered.
class CallRoute {
 public:
  CallRoute(const BindingTable& table, CallMemory& memory, const TransportServer& server, ServeFiles* files)
      : table_(table), memory_(memory), server_(server), files_(files) {}

  void operator()(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& content) const {
    const std::string name = req.matches[1].str();
    if (!table_.contains(name)) {
      refuse_unread(res, 404, fmt::format("未知的调用: {}", name));
      return;
    }
    // Declared first, given back last: after the body, the arguments
    // and the outcome are gone.
    CallShare share(memory_);
    auto args = read_arguments(req, content, share);
    if (!args) return answer_refusal(res, args.error());
    auto answer = page_answer(req);
    if (!answer) return answer_refusal(res, answer.error());
    // The call's dialogs: the page's answer it carries, and the chooser or
    // download its operation leaves for the page. The operation runs on
    // this thread, where BrowserDialogs finds them.
    std::optional<ServeCall> dialogs;
    if (files_ != nullptr) dialogs.emplace(*files_, std::move(*answer));
    CallOutcome out = table_.call_text(name, *args);
    answer_outcome(res, std::move(out), dialogs ? &*dialogs : nullptr);
  }

 private:
  // The arguments of a call: its body read whole, then decoded.
  std::expected<Json, Refusal> read_arguments(const httplib::Request& req, const httplib::ContentReader& content,
                                              CallShare& share) const {
    std::string body;
    if (auto refused = take_announced_share(req, share, body)) return std::unexpected(std::move(*refused));
    if (auto refused = read_body(content, share, body)) return std::unexpected(std::move(*refused));
    return decode_arguments(body, share);
  }

  // A body that announces its length takes its share at once; one sent in
  // chunks announces none and takes it as it arrives (see read_body).
  std::optional<Refusal> take_announced_share(const httplib::Request& req, CallShare& share, std::string& body) const {
    const std::size_t room = memory_.capacity();
    const std::size_t announced = announced_length(req);
    if (announced == 0) return std::nullopt;
    if (announced > room) return Refusal{413, kBodyTooLarge, true};
    // Taken whole at once, for the body and its decoding as text (a
    // costlier shape grows it later): a call then seldom waits for more
    // while holding a part.
    const std::size_t decoding = announced <= kMeasuredBody ? kCostliestDecoding : 2;
    if (!share.grow_to(std::min(room, announced * (1 + decoding)))) return Refusal{503, kBusy, true};
    body.reserve(announced);
    return std::nullopt;
  }

  // Reads the body, counted as it arrives against the limit of a call and
  // the share of the call memory, which grows with it.
  std::optional<Refusal> read_body(const httplib::ContentReader& content, CallShare& share, std::string& body) const {
    const std::size_t room = memory_.capacity();
    int refusal = 0;
    const bool read = content([&](const char* data, std::size_t size) {
      if (size > std::min(kServeMaxCallBody, room) - body.size()) {
        refusal = 413;
        return false;
      }
      if (body.size() + size > share.held()) {
        const std::size_t wanted =
            std::min({kServeMaxCallBody, room, std::max({body.size() + size, share.held() * 2, kFirstChunkShare})});
        // The old block and the new one are both held while the body moves.
        if (!share.grow_to(wanted + body.capacity())) {
          refusal = 503;
          return false;
        }
        body.reserve(wanted);
        share.shrink_to(wanted);
      }
      body.append(data, size);
      return true;
    });
    if (refusal != 0) return Refusal{refusal, refusal == 413 ? kBodyTooLarge : kBusy, true};
    // A body cut short by the stop: nothing of the call ran, as with a
    // call the stop finds waiting for room.
    if (!read && server_.halted()) return Refusal{503, kBusy, true};
    if (!read) return Refusal{400, "调用参数读取失败", true};
    return std::nullopt;
  }

  // Decoding takes memory in proportion to the shape of the text (an array
  // of small numbers many times its size): it is estimated first, and a
  // call whose arguments would not fit in the call memory is refused
  // undecoded.
  std::expected<Json, Refusal> decode_arguments(std::string& body, CallShare& share) const {
    const std::size_t room = memory_.capacity();
    if (json_nesting_exceeds(body, kServeMaxCallNesting)) return std::unexpected(Refusal{400, "调用参数嵌套过深"});
    const std::optional<std::size_t> decoded = decoded_size(body);
    if (!decoded) return std::unexpected(Refusal{400, kNotJson});
    if (body.size() + *decoded > room) return std::unexpected(Refusal{413, kBodyTooLarge});
    if (body.capacity() + *decoded > room) body.shrink_to_fit();
    if (!share.grow_to(body.capacity() + *decoded)) return std::unexpected(Refusal{503, kBusy});
    Json args = body.empty() ? Json::array() : Json::parse(body, nullptr, false);
    if (args.is_discarded()) return std::unexpected(Refusal{400, kNotJson});
    std::string().swap(body);
    return args;
  }

  // The page's answer to a chooser that the call carries, once at most;
  // none without one (or without the serve's files).
  std::expected<std::optional<PageAnswer>, Refusal> page_answer(const httplib::Request& req) const {
    if (files_ == nullptr || !req.has_header(kDialogAnswerHeader)) return std::nullopt;
    std::optional<PageAnswer> answer = req.get_header_value_count(kDialogAnswerHeader) == 1
                                           ? read_page_answer(req.get_header_value(kDialogAnswerHeader))
                                           : std::nullopt;
    if (!answer) return std::unexpected(Refusal{400, "对话框的回答无效"});
    return answer;
  }

  // The answer of a call that ran: the chooser it asked for, else its
  // outcome with the download it wrote.
  static void answer_outcome(httplib::Response& res, CallOutcome out, ServeCall* dialogs) {
    // An operation that asked the page for a chooser is not done: its
    // answer is the chooser ("202 Accepted"), and it runs again with the
    // page's answer.
    if (dialogs != nullptr && dialogs->asked()) {
      res.status = 202;
      res.set_header("Cache-Control", "no-store");
      res.set_content(to_text(Json{{"error", "请在浏览器中选择"}, {"dialog", page_chooser_json(*dialogs->asked())}}),
                      "application/json; charset=utf-8");
      return;
    }
    if (dialogs != nullptr) {
      if (auto download = dialogs->take_download()) res.set_header(kDownloadHeader, *download);
    }
    // The rows and records a large answer was made of are freed by now,
    // scattered through this worker's arena: they go back to the system, so
    // that between calls the process stays near its resting size.
    if (out.text.size() >= kLargeAnswer) ::malloc_trim(0);
    if (!out.ok) {
      answer_error(res, out.bad_arguments ? 400 : 500, out.error);
      return;
    }
    res.set_header("Cache-Control", "no-store");
    // Moved, not copied: a long list's answer is held once.
    res.body = std::move(out.text);
    res.set_header("Content-Type", "application/json; charset=utf-8");
  }

  const BindingTable& table_;
  CallMemory& memory_;
  const TransportServer& server_;
  ServeFiles* files_;
};

// The embedded files of the interface. With the test hook, the page at "/",
// the address the serve hands out, carries it (see serve_page_hook.h);
// "/index.html" is the asset itself.
void serve_asset(const httplib::Request& req, httplib::Response& res, bool hook) {
  const platform::Asset* asset = platform::find_asset(req.path);
  if (asset == nullptr) {
    res.status = 404;
    res.set_content("not found", "text/plain; charset=utf-8");
    return;
  }
  res.set_header("Cache-Control", "no-cache");
  // Served as they are, from the embedded bytes: the server would otherwise
  // compress every text asset again on every request (seconds for the main
  // script with Brotli), which buys nothing on the loopback interface.
  std::string_view bytes = asset->bytes();
  if (hook && req.path == "/") {
    static const std::string hooked = page_with_test_hook(bytes);
    bytes = hooked;
  }
  res.set_content_provider(bytes.size(), std::string(asset->mime),
                           [bytes](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                             return sink.write(bytes.data() + offset, length);
                           });
}

// The bounds of the server's connections and the answers it gives on its own.
void configure(TransportServer& svr, const ServeLimits& limits, bool files) {
  // Every connection has a worker of its own (a browser keeps up to six per
  // host, and slow calls such as a backup must not starve the page's asset
  // loads); clients that send slowly hold only their own, and only until the
  // time limits of reading a request.
  svr.new_task_queue = [limit = limits.max_connections] { return new ConnectionWorkers(limit); };
  // The handlers hold each body to its own limit (a call's, an upload's).
  svr.set_payload_max_length(files ? kServeMaxUpload : kServeMaxCallBody);
  svr.set_read_timeout(kServeReadSeconds, 0);
  // Answers go out at once: with Nagle's algorithm a small answer written in
  // two parts waits for the browser's delayed acknowledgement (about 40 ms).
  svr.set_tcp_nodelay(true);
  // A browser's connection stays open between its calls; an idle one holds
  // its worker until the keep-alive time runs out, and a stop closes it at
  // once (see TransportServer::serve).
  svr.set_keep_alive_timeout(limits.keep_alive_seconds);
  svr.set_keep_alive_max_count(1000);
  // Answers the server gives on its own (an address too long, a request it
  // cannot read, no such page) carry a text like every other refusal, and
  // end the connection.
  svr.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty() || res.is_chunked_content_provider_) return httplib::Server::HandlerResponse::Unhandled;
    // Whether the request's body was read is not known here.
    refuse_unread(res, res.status, status_text(res.status));
    return httplib::Server::HandlerResponse::Handled;
  }));
}

}  // namespace

struct ServeTransport::Impl {
  const BindingTable& table;
  std::string token;
  TransportServer server;
  CallMemory memory;
  // A stop can come before the serving has begun (a signal right after the
  // address is printed): it is remembered, and waits for the serving to
  // begin or to be skipped, so that no stop is lost.
  std::atomic<bool> run_started{false};
  std::atomic<bool> run_over{false};
  std::atomic<bool> stop_asked{false};
  Impl(const BindingTable& t, std::string tok, const ServeLimits& limits)
      : table(t),
        token(std::move(tok)),
        server(std::chrono::seconds(limits.request_seconds)),
        memory(limits.call_memory) {}
};

ServeTransport::ServeTransport(const BindingTable& table, std::string token, int port, ServeLimits limits)
    : impl_(std::make_unique<Impl>(table, std::move(token), limits)), port_(port), limits_(limits) {}

ServeTransport::~ServeTransport() { stop(); }

std::string new_serve_token() {
  // The system's random source directly: the first use of OpenSSL's
  // generator (its configuration read, its sources seeded) would take
  // longer than the rest of the serve's start, and nothing else needs it
  // before the first call.
  return random_hex(32);
}

Result<int> ServeTransport::bind() {
  auto& svr = impl_->server;
  configure(svr, limits_, files_ != nullptr);
  svr.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    return admit(req, res, port_, impl_->token, files_ != nullptr);
  });
  svr.Post(R"(/api/call/([A-Za-z0-9_.]+))", CallRoute(impl_->table, impl_->memory, svr, files_));
  if (files_ != nullptr) add_file_routes();
  svr.Get(R"(/.*)",
          [hook = test_hook_](const httplib::Request& req, httplib::Response& res) { serve_asset(req, res, hook); });

  // The listening socket takes a queue of waiting connections as long as the
  // system allows (the library asks for five): with many connections coming
  // at once, the interface's own is then never dropped and retried a second later.
  int listening = -1;
  svr.set_socket_options([&listening](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listening = sock;
  });
  int port = port_ > 0 ? (svr.bind_to_port("127.0.0.1", port_) ? port_ : -1) : svr.bind_to_any_port("127.0.0.1");
  if (port <= 0) return fail(fmt::format("无法监听 127.0.0.1:{}", port_));
  if (listening >= 0) ::listen(listening, SOMAXCONN);
  port_ = port;
  return port_;
}

void ServeTransport::add_file_routes() {
  auto& svr = impl_->server;
  // An upload's raw body goes straight to a file of its own, a piece at a
  // time, never held whole: its id answers, for the call that runs again.
  svr.Post(std::string(kUploadPath), [this](const httplib::Request& req, httplib::Response& res,
                                            const httplib::ContentReader& content) {
    impl_->server.read_until(req, Clock::now() + std::chrono::seconds(limits_.upload_seconds));
    const std::string name =
        req.get_header_value_count(kFileNameHeader) == 1 ? req.get_header_value(kFileNameHeader) : std::string();
    auto placed = files_->place_upload(name);
    if (!placed) {
      refuse_unread(res, 500, "保存上传的文件失败: " + placed.error().message);
      return;
    }
    auto writer = platform::PieceWriter::create(placed->path);
    if (!writer) {
      files_->remove(placed->id);
      refuse_unread(res, 500, "保存上传的文件失败: " + writer.error().message);
      return;
    }
    // Pieces are gathered into writes of this size.
    constexpr std::size_t kGathered = 256u << 10;
    std::vector<std::uint8_t> gathered;
    gathered.reserve(kGathered);
    std::uint64_t total = 0;
    bool too_large = false;
    Status written;
    auto write_out = [&] {
      if (written && !gathered.empty()) written = writer->write(gathered.data(), gathered.size());
      gathered.clear();
      return static_cast<bool>(written);
    };
    const bool read = content([&](const char* data, std::size_t size) {
      if (size > kServeMaxUpload - total) {
        too_large = true;
        return false;
      }
      total += size;
      while (size > 0) {
        const std::size_t n = std::min(size, kGathered - gathered.size());
        gathered.insert(gathered.end(), data, data + n);
        data += n;
        size -= n;
        if (gathered.size() == kGathered && !write_out()) return false;
      }
      return true;
    });
    if (read) write_out();
    if (read && written) written = writer->finish();
    if (!read || !written) {
      files_->remove(placed->id);
      if (too_large) {
        refuse_unread(res, 413, kUploadTooLarge);
      } else if (!read && written) {
        refuse_unread(res, 400, "上传的文件读取失败");
      } else {
        refuse_unread(res, 500, "保存上传的文件失败: " + written.error().message);
      }
      return;
    }
    files_->finish_upload(placed->id);
    res.set_header("Cache-Control", "no-store");
    res.set_content(to_text(Json{{"id", placed->id}}), "application/json; charset=utf-8");
  });

  // A download is sent from its file a piece at a time and removed once
  // sent whole; one never fetched is swept (see ServeFiles).
  svr.Get(R"(/api/download/([0-9a-f]{32}))", [this](const httplib::Request& req, httplib::Response& res) {
    const std::string id = req.matches[1].str();
    auto found = files_->download(id);
    auto reader = found ? platform::PieceReader::open(found->path) : Result<platform::PieceReader>(fail("gone"));
    if (!reader) {
      answer_error(res, 404, "下载的文件不存在或已过期");
      return;
    }
    const std::uint64_t size = reader->size();
    auto source = std::make_shared<platform::PieceReader>(std::move(*reader));
    auto piece = std::make_shared<std::vector<std::uint8_t>>(std::min<std::uint64_t>(size, 256u << 10));
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Content-Disposition", content_disposition(found->name));
    // A look at the headers or a part of the file leaves it for the whole.
    const bool whole = req.method != "HEAD" && !req.has_header("Range");
    res.set_content_provider(
        static_cast<std::size_t>(size), "application/octet-stream",
        [source, piece](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
          const std::size_t want = std::min(length, piece->size());
          auto got = source->read_at(offset, piece->data(), want);
          if (!got || *got == 0) return false;
          return sink.write(reinterpret_cast<const char*>(piece->data()), *got);
        },
        [files = files_, id, whole](bool sent) {
          if (sent && whole) files->remove(id);
        });
  });
}

void ServeTransport::run() {
  impl_->run_started = true;
  if (!impl_->stop_asked) impl_->server.accept_here();
  impl_->run_over = true;
}

void ServeTransport::stop() {
  if (!impl_) return;
  impl_->stop_asked = true;
  while (impl_->run_started && !impl_->run_over && !impl_->server.is_running())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  impl_->memory.stop();
  impl_->server.halt();
}

std::string ServeTransport::address() const {
  return fmt::format("http://127.0.0.1:{}/?token={}", port_, impl_->token);
}

}  // namespace orlu
