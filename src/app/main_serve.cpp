// The browser transport: the same interface and operations as the desktop
// window, served to a browser on 127.0.0.1 (used by the browser tests and
// where no display is available).
#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/command_line.h"
#include "app/contract_list.h"
#include "app/serve_files.h"
#include "app/serve_tills.h"
#include "app/serve_transport.h"
#include "base/config_dir.h"
#include "cloud/http_client.h"
#include "platform/process.h"
#include "platform/stand_ins.h"

int main(int argc, char** argv) {
  // Large blocks (call bodies, their answers) are mapped on their own and
  // given back to the system when freed, and the arenas of the workers, few
  // and trimmed early, keep little free memory: otherwise a burst of large
  // calls would leave the process at its peak size.
  ::mallopt(M_MMAP_THRESHOLD, 256 << 10);
  ::mallopt(M_TRIM_THRESHOLD, 1 << 20);
  ::mallopt(M_ARENA_MAX, 8);
  std::vector<std::string> args(argv + 1, argv + argc);
  // "--list-operations" prints the binding table and exits without serving
  // (the interface's contract test reads it). ORLU_PSI_TEST_OPS=1 or
  // "--test-ops" adds the diagnostic operations, as when serving.
  // "--list-contract" prints the same table as JSON, with the kinds of the
  // arguments and answers and the module actions (the interface keeps it).
  const bool contract = std::ranges::find(args, "--list-contract") != args.end();
  if (contract || orlu::wants_operation_list(args)) {
    orlu::AppOptions options;
    options.test_ops = orlu::test_ops_requested() || std::ranges::find(args, "--test-ops") != args.end();
    orlu::App app(options);
    orlu::BindingTable table;
    app.register_bindings(table);
    const std::string text = contract ? orlu::contract_list(table.operations()).dump() + "\n"
                                      : orlu::operation_list_text(table.operations());
    std::fputs(text.c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  orlu::AppOptions options = orlu::process_start(args);
  int port = 0;
  bool test_ops = options.test_ops;
  bool stop_with_input = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--port" && i + 1 < args.size()) {
      port = std::atoi(args[++i].c_str());
    } else if (args[i].starts_with("--port=")) {
      port = std::atoi(args[i].c_str() + 7);
    } else if (args[i] == "--test-ops") {
      test_ops = true;
    } else if (args[i] == orlu::kStopWithInputOption) {
      stop_with_input = true;
    }
  }
  if (port < 0 || port > 65535) {
    std::fprintf(stderr, "Error: 端口无效\n");
    return 2;
  }

  // Stop on SIGINT/SIGTERM: block them here and wait for them on a thread.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  options.test_ops = test_ops;
  // The tills this serve starts for its page: serves of this program for one
  // book, with this serve's diagnostic operations. They end before it does.
  std::vector<std::string> till_argv{"orlu-psi-serve"};
  if (test_ops) till_argv.emplace_back("--test-ops");
  std::string self_path = "/proc/self/exe";
  if (auto self = orlu::platform::self_program()) {
    self_path = self->exec_path;
    till_argv.front() = self->name;
  }
  orlu::ServeTills tills(self_path, till_argv);

  orlu::App app(options);
  orlu::BindingTable table;
  app.register_bindings(table);
  app.set_till_opener([&tills](std::int64_t id) { return tills.open(id); });

  orlu::platform::RecordingWindow window;
  // A till of a main serve ends when its page quits, as a till window does.
  orlu::TillWindow till_window(window, [] { ::kill(::getpid(), SIGTERM); });
  // The choosers are answered by the page (see serve_files.h), unless a
  // test queued their answers through the diagnostic operations.
  orlu::BrowserDialogs browser_dialogs;
  orlu::platform::ScriptedDialogs dialogs;
  dialogs.set_unqueued(&browser_dialogs);
  orlu::platform::RecordingUrlOpener urls;
  app.startup(
      {stop_with_input ? static_cast<orlu::platform::WindowControls*>(&till_window) : &window, &dialogs, &urls});
  // In the data folder as it is at the start: a move of the data folder
  // takes the books, not this serve's transfers, which the record in the
  // configuration folder lets the next serve find after a crash.
  orlu::ServeFiles files;
  if (auto opened = files.open(app.dataDirPath(), orlu::psiConfigDir() / orlu::kServeFilesRecord); !opened) {
    // Every chooser then answers "cancelled", as the page cannot answer it.
    std::fprintf(stderr, "Warning: 文件传输不可用: %s\n", opened.error().message.c_str());
  }

  orlu::ServeTransport transport(table, orlu::new_serve_token(), port);
  if (test_ops) transport.add_test_hook();
  if (!files.folder().empty()) transport.serve_files(&files);
  auto bound = transport.bind();
  if (!bound) {
    std::fprintf(stderr, "Error: %s\n", bound.error().message.c_str());
    return 1;
  }
  std::thread stopper([&] {
    int sig = 0;
    sigwait(&stop_signals, &sig);
    // No call waits on the cloud service any more: the exchanges under way
    // fail at once as failed exchanges do, and the calls waiting on them end.
    orlu::cloud::cut_exchanges();
    // Neither waits for a client: the connections being read or written end
    // at once, and the tills stop while this serve finishes the calls
    // already running.
    transport.stop();
    tills.stop();
    // The book is closed (a sealed one sealed back) at once, not after the
    // workers of the transport have finished.
    app.close_current_book();
  });

  std::printf("orlu-psi-serve: open %s\n", transport.address().c_str());
  std::fflush(stdout);
  // A till started by a main serve stops once that serve is gone: its end
  // of the pipe on standard input closes however it ended.
  if (stop_with_input) {
    std::thread([] {
      char buf[256];
      for (;;) {
        ssize_t n = ::read(0, buf, sizeof buf);
        if (n == 0 || (n < 0 && errno != EINTR)) break;
      }
      ::kill(::getpid(), SIGTERM);
    }).detach();
  }
  transport.run();
  // The stop thread uses the transport and the app: it is done with them
  // before they go. When the serving ended without a signal, one wakes it.
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  app.shutdown();
  return 0;
}
