#pragma once
// Two writers of one book at the same moment, in a fixed order: the test's
// own write transaction holds the book's writer while the operation under
// test starts on a thread. The operation reads what it reads, then waits to
// write; the test's transaction commits 300 ms later, and the operation goes
// on after it. An operation that reads outside its writing transaction acts
// on what it read before the commit.
#include <chrono>
#include <functional>
#include <thread>

#include "base/error.h"
#include "db/database.h"
#include "db/tx_helpers.h"

namespace orlu::testing {

// Runs `write` in a write transaction of `db` and `op` on a thread started
// under it; answers the transaction's outcome once `op` has returned.
inline Status while_writer_held(db::Database& db, const std::function<Status(db::Tx&)>& write,
                                const std::function<void()>& op) {
  std::thread running;
  auto written = db::in_transaction(db, [&](db::Tx& tx) -> Status {
    if (auto done = write(tx); !done) return done;
    running = std::thread(op);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return {};
  });
  if (running.joinable()) running.join();
  return written;
}

}  // namespace orlu::testing
