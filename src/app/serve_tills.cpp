/*
 * Starts and keeps one child process of the executable per tenant id, each a till serving on its
 * own local port. open spawns the child with the configured arguments plus the tenant's options,
 * reaps it on a waiter thread that sets `ended`, and reads its standard output until it prints its
 * address; a drainer thread then discards the rest. A live till is reused by later opens, and an
 * ended one is replaced. stop closes every till's input and sends SIGTERM, and the destructor then
 * gives each till up to ten seconds before SIGKILL and joins its threads.
 */
#include "app/serve_tills.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include <fmt/format.h>

#include "platform/process.h"

namespace orlu {

namespace {

// The start of the line a till prints once it listens; the rest of the line is its address.
constexpr std::string_view kOpenLine = "orlu-psi-serve: open ";
// How long an ended till is given to close its book before it is killed.
constexpr auto kStopLimit = std::chrono::seconds(10);

}  // namespace

struct ServeTills::Till {
  int pid = -1;
  int input = -1;
  int output = -1;
  std::string address;
  std::atomic<bool> ended{false};
  std::thread waiter;
  std::thread drainer;

  // The threads are joined before the pipes are closed, so the drainer never reads a descriptor
  // that is already closed.
  ~Till() {
    if (waiter.joinable()) waiter.join();
    if (drainer.joinable()) drainer.join();
    if (input >= 0) ::close(input);
    if (output >= 0) ::close(output);
  }
};

std::string serve_address_of_line(std::string_view line) {
  if (!line.starts_with(kOpenLine)) return "";
  std::string_view address = line.substr(kOpenLine.size());
  while (!address.empty() && (address.back() == '\r' || address.back() == ' ')) address.remove_suffix(1);
  if (!address.starts_with("http://127.0.0.1:") || address.find(' ') != std::string_view::npos) return "";
  return std::string(address);
}

ServeTills::ServeTills(std::string exec_path, std::vector<std::string> argv, std::chrono::milliseconds start_limit)
    : exec_path_(std::move(exec_path)), argv_(std::move(argv)), start_limit_(start_limit) {}

ServeTills::~ServeTills() {
  // Ask every till to stop first, then wait for them together.
  stop();
  std::lock_guard lock(mu_);
  for (auto& [id, till] : tills_) end(*till);
  tills_.clear();
}

void ServeTills::stop() {
  std::lock_guard lock(mu_);
  stopping_ = true;
  for (auto& [id, till] : tills_) {
    if (till->input < 0) continue;  // asked before
    ::close(till->input);
    till->input = -1;
    // SIGTERM goes only to a child not yet reaped, because after waitpid its pid may belong to
    // another process.
    if (!till->ended) ::kill(till->pid, SIGTERM);
  }
}

void ServeTills::end(Till& till) {
  // Checks every 20 ms whether the waiter has seen the exit. After the limit, SIGKILL is sent and
  // joining the waiter reaps the child.
  auto deadline = std::chrono::steady_clock::now() + kStopLimit;
  while (!till.ended && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!till.ended) ::kill(till.pid, SIGKILL);
  if (till.waiter.joinable()) till.waiter.join();
  if (till.drainer.joinable()) till.drainer.join();
}

std::size_t ServeTills::running() {
  std::lock_guard lock(mu_);
  std::size_t n = 0;
  for (auto& [id, till] : tills_) n += till->ended ? 0 : 1;
  return n;
}

Result<std::string> ServeTills::open(std::int64_t tenant_id) {
  std::lock_guard lock(mu_);
  if (stopping_) return fail("程序正在退出");
  if (auto found = tills_.find(tenant_id); found != tills_.end()) {
    if (!found->second->ended) return found->second->address;
    // Erasing an ended till runs its destructor, which joins its threads and closes its pipes
    // before the new child is spawned.
    tills_.erase(found);
  }

  std::vector<std::string> argv = argv_;
  argv.push_back(fmt::format("--psi-pos={}", tenant_id));
  // With port 0 the child picks its own port, so its address is known only from the line it
  // prints.
  argv.emplace_back("--port=0");
  argv.emplace_back(kStopWithInputOption);
  auto child = platform::spawn_piped(exec_path_, argv);
  if (!child) return fail(child.error().message);

  auto till = std::make_unique<Till>();
  till->pid = child->pid;
  till->input = child->input;
  till->output = child->output;
  // Retries waitpid when a signal interrupts it; ended is set once the wait returns.
  till->waiter = std::thread([pid = till->pid, ended = &till->ended] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ended->store(true);
  });

  // The till prints its address once it listens.
  std::string pending;
  std::string failure = "未能取得收银地址";
  auto deadline = std::chrono::steady_clock::now() + start_limit_;
  while (till->address.empty()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      failure = "启动超时";
      break;
    }
    pollfd p{till->output, POLLIN, 0};
    // Waits at most the time left; a timeout or an interruption loops back to check the deadline
    // again.
    int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    char buf[512];
    ssize_t n = ::read(till->output, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // A read of zero means the child closed its output, which happens when it exits before
    // printing an address.
    if (n <= 0) {
      failure = "收银进程已退出";
      break;
    }
    pending.append(buf, static_cast<std::size_t>(n));
    // Checks each complete line; a partial line stays in pending until more output arrives.
    for (auto newline = pending.find('\n'); newline != std::string::npos; newline = pending.find('\n')) {
      std::string address = serve_address_of_line(std::string_view(pending).substr(0, newline));
      pending.erase(0, newline + 1);
      if (!address.empty()) {
        till->address = std::move(address);
        break;
      }
    }
    // Keeps only the last 4096 bytes, so a long output without newlines cannot make pending grow
    // without limit.
    if (pending.size() > 4096) pending.erase(0, pending.size() - 4096);
  }
  // Kills and reaps the child before failing, so no process is left behind. The Till's destructor
  // closes its output.
  if (till->address.empty()) {
    ::close(till->input);
    till->input = -1;
    if (!till->ended) ::kill(till->pid, SIGKILL);
    till->waiter.join();
    return fail(failure);
  }
  // The till goes on writing its log to standard output: what it writes is
  // read and dropped for as long as it runs, so that a full pipe never stops
  // it (its log file keeps every line).
  till->drainer = std::thread([output = till->output] {
    char buf[4096];
    for (;;) {
      ssize_t n = ::read(output, buf, sizeof buf);
      // Stops at end of file, or on any error other than EINTR.
      if (n == 0 || (n < 0 && errno != EINTR)) break;
    }
  });
  std::string address = till->address;
  tills_[tenant_id] = std::move(till);
  return address;
}

}  // namespace orlu
