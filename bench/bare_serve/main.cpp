// The baseline server of the start-up, launcher and call rows: a minimal
// server on the program's own libraries. It listens on a free port of
// 127.0.0.1, prints its address as orlu-psi-serve does, answers every call
// with a fixed answer, keeping a client's connection between calls as
// orlu-psi-serve does, and serves at "/" a page of one element (the
// launcher's mark), with the browser tests' hook and the headers
// orlu-psi-serve gives its own page, until SIGTERM.
#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>

#include "app/serve_page_hook.h"

namespace {

constexpr std::string_view kPage = R"(<!doctype html>
<html lang="zh-CN">
  <head>
    <meta charset="UTF-8" />
    <title>Orlu进销存</title>
  </head>
  <body>
    <div data-testid="launcher">账套</div>
  </body>
</html>
)";

}  // namespace

int main() {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  httplib::Server server;
  server.set_tcp_nodelay(true);
  server.set_keep_alive_timeout(5);
  server.set_keep_alive_max_count(1000);
  server.Post(R"(/api/call/([A-Za-z0-9_.]+))", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"is_pos_standalone":false,"tenant_id":0})", "application/json; charset=utf-8");
  });
  static const std::string page = orlu::page_with_test_hook(kPage);
  server.Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Cache-Control", "no-cache");
    res.set_content_provider(page.size(), "text/html; charset=utf-8",
                             [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                               return sink.write(page.data() + offset, length);
                             });
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) return 1;
  std::thread serving([&] { server.listen_after_bind(); });
  std::printf("orlu-psi-serve: open http://127.0.0.1:%d/?token=bare\n", port);
  std::fflush(stdout);
  int signal = 0;
  sigwait(&stop, &signal);
  server.stop();
  serving.join();
  return 0;
}
