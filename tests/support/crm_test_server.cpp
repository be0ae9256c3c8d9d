/*
 * Runs a scripted local-socket server on its own thread for tests of the partner-contacts client.
 * The serving thread accepts one connection at a time and reads it line by line. For each line it
 * records the decoded request, counts its bytes and pops the next scripted reply. All counters,
 * the script and the request list share one mutex, and a condition variable wakes the test-side
 * waits whenever a request arrives or a connection ends.
 */
#include "support/crm_test_server.h"

#include <chrono>
#include <stdexcept>

namespace orlu::testing {

namespace {
// Upper bound for both test-side waits; a wait that runs out returns what has arrived so far
// instead of hanging the test.
constexpr auto kWait = std::chrono::seconds{10};
}

// Listening failures throw, so a test never runs against a server that is not there.
CrmTestServer::CrmTestServer(const std::filesystem::path& folder) {
  auto l = platform::LocalListener::listen(folder / "velmora-crm-sdk.sock");
  if (!l) throw std::runtime_error(l.error().message);
  listener_ = std::move(*l);
  thread_ = std::thread([this] { serve(); });
}

// Stopping is flagged and the live connection shut down under the lock, so the read loop ends;
// wake then unblocks a pending accept before the join.
CrmTestServer::~CrmTestServer() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
    if (current_ != nullptr) current_->shutdown();
  }
  listener_->wake();
  thread_.join();
  listener_->close();
}

void CrmTestServer::reply_raw(std::string bytes) {
  std::lock_guard lock(mu_);
  script_.emplace_back(std::move(bytes));
}

void CrmTestServer::stay_silent() {
  std::lock_guard lock(mu_);
  script_.emplace_back(std::nullopt);
}

std::vector<Json> CrmTestServer::requests() {
  std::lock_guard lock(mu_);
  return requests_;
}

std::vector<Json> CrmTestServer::wait_requests(std::size_t n) {
  std::unique_lock lock(mu_);
  changed_.wait_for(lock, kWait, [&] { return requests_.size() >= n; });
  return requests_;
}

int CrmTestServer::accepted() {
  std::lock_guard lock(mu_);
  return accepted_;
}

bool CrmTestServer::wait_ended(int n) {
  std::unique_lock lock(mu_);
  return changed_.wait_for(lock, kWait, [&] { return ended_ >= n; });
}

std::size_t CrmTestServer::bytes_received() {
  std::lock_guard lock(mu_);
  return bytes_;
}

// One connection at a time: the client under test holds at most one.
void CrmTestServer::serve() {
  for (;;) {
    auto conn = listener_->accept();
    if (!conn) return;
    {
      std::lock_guard lock(mu_);
      // A connection accepted after stopping was set is left unserved and the thread ends.
      if (stopping_) return;
      ++accepted_;
      current_ = &*conn;
    }
    // Requests of this server are small; the line limit only guards the test.
    platform::LineReader reader(1 << 20);
    std::string line;
    for (;;) {
      // Each line may take up to thirty seconds; a timeout, the end of the connection or an error
      // ends this connection.
      auto read = reader.next(*conn, line, std::chrono::steady_clock::now() + std::chrono::seconds{30});
      if (!read || *read != platform::LineReader::Outcome::kLine) break;
      std::optional<std::string> answer;
      {
        std::lock_guard lock(mu_);
        // The added one counts the line end that the reader strips.
        bytes_ += line.size() + 1;
        Json request;
        try {
          request = Json::parse(line);
        } catch (const std::exception&) {
          request = line;
        }
        // With no script left the reply echoes the request's id; a line that is not a JSON object
        // gets an empty id.
        if (script_.empty()) {
          Json ok = {
              {"id", request.is_object() ? request.value("id", "") : ""}, {"success", true}, {"data", Json::object()}};
          answer = to_text(ok) + "\n";
        } else {
          answer = std::move(script_.front());
          script_.pop_front();
        }
        requests_.push_back(std::move(request));
        changed_.notify_all();
      }
      // Writing happens outside the lock, so a slow client never blocks the test thread's
      // accessors.
      if (answer) (void)conn->write_all(*answer);
    }
    std::lock_guard lock(mu_);
    current_ = nullptr;
    ++ended_;
    changed_.notify_all();
  }
}

}  // namespace orlu::testing
