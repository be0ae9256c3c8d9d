// The baseline of the start-up and call rows: a minimal server on the
// program's own libraries. It listens on a free port of 127.0.0.1, prints its
// address as orlu-psi-serve does and answers every call with a fixed answer
// until SIGTERM, keeping a client's connection between calls as
// orlu-psi-serve does.
#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <thread>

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
