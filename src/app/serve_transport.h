#pragma once
// The browser transport: serves the embedded interface and the binding table
// over HTTP on 127.0.0.1 only. Every call must carry the per-run secret token
// in the X-Psi-Token header; the Host and Origin headers must name this
// server, so that no other site can reach it through the user's browser.
#include <cstddef>
#include <ctime>
#include <memory>
#include <string>

#include "app/binding.h"
#include "base/error.h"

namespace orlu {

// The largest body of a call; larger ones are refused unread.
inline constexpr std::size_t kServeMaxCallBody = 16u << 20;
// The deepest nesting of arrays and objects in a call's arguments; deeper
// ones are refused before they are decoded.
inline constexpr std::size_t kServeMaxCallNesting = 64;
// The memory of the calls being read and decoded at once: the bytes of
// their bodies and the estimated size of their decoded arguments. A call
// that finds no room waits briefly for it, then is answered 503; one whose
// arguments alone would not fit is refused as too large.
inline constexpr std::size_t kServeCallMemory = 64u << 20;
// How long a call waits for room in the call memory, in milliseconds.
inline constexpr long kServeBusyWaitMilliseconds = 2000;
// How long an idle connection is kept open for the browser's next request,
// in seconds; a stop closes idle connections at once.
inline constexpr time_t kServeKeepAliveSeconds = 5;
// Connections served at once, each on a worker of its own; one beyond them
// is answered 503 and closed at once.
inline constexpr std::size_t kServeMaxConnections = 256;
// Time limit of each read of a request (its headers included), in seconds.
inline constexpr time_t kServeReadSeconds = 5;
// Time limit of reading a whole request, headers and body, in seconds.
inline constexpr time_t kServeRequestSeconds = 30;
// The same for an upload of a file (see serve_files.h), whose body may be a
// backup container at its limit; each of its reads is held to the read limit.
inline constexpr time_t kServeUploadSeconds = 600;

// The bounds of the transport's connections.
struct ServeLimits {
  std::size_t max_connections = kServeMaxConnections;
  time_t request_seconds = kServeRequestSeconds;
  std::size_t call_memory = kServeCallMemory;
  time_t keep_alive_seconds = kServeKeepAliveSeconds;
  time_t upload_seconds = kServeUploadSeconds;
};

class ServeFiles;

class ServeTransport {
 public:
  // port 0 picks a free port.
  ServeTransport(const BindingTable& table, std::string token, int port = 0, ServeLimits limits = {});
  ~ServeTransport();
  ServeTransport(const ServeTransport&) = delete;
  ServeTransport& operator=(const ServeTransport&) = delete;

  // Puts the browser tests' call hook into the page at "/" (see
  // serve_page_hook.h); for a serve with the diagnostic operations on.
  // Call before bind().
  void add_test_hook() { test_hook_ = true; }
  // Serves the downloads and uploads of the operations' choosers (see
  // serve_files.h): POST /api/upload, GET /api/download/<id>?token=, and
  // the page's dialog answers on calls. Call before bind(); `files` must
  // outlive the transport.
  void serve_files(ServeFiles* files) { files_ = files; }
  // Binds the listening socket; answers the port.
  [[nodiscard]] Result<int> bind();
  // Serves until stop(); call after bind().
  void run();
  // Ends the serving without waiting for any client: connections being read
  // (or waiting to write an answer, or for room in the call memory) end at
  // once, idle ones too. run() returns once the calls already running have
  // ended.
  void stop();
  int port() const { return port_; }
  // The address to open in a browser, token included.
  std::string address() const;

 private:
  void add_file_routes();

  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
  ServeLimits limits_;
  bool test_hook_ = false;
  ServeFiles* files_ = nullptr;
};

// A fresh random token (64 hexadecimal digits).
std::string new_serve_token();

}  // namespace orlu
