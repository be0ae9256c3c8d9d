#include "db/database.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "db/connection.h"

namespace orlu::db {

namespace detail {

// The connections of one handle. Owned jointly by the handle and by every
// lease, so that it lives until the last connection has come back.
struct Pool {
  static constexpr std::size_t kMaxIdle = 4;

  struct Busy {
    std::thread::id owner;
    bool ending = false;  // inside COMMIT or ROLLBACK: not to be interrupted
  };

  Pool(std::string p, bool ro) : path(std::move(p)), read_only(ro) {}

  const std::string path;
  const bool read_only;
  std::atomic<bool> closed{false};

  std::mutex mu;
  std::condition_variable changed;
  std::vector<std::unique_ptr<Connection>> idle;
  std::unordered_map<Connection*, Busy> busy;
  std::size_t closing = 0;  // connections being closed outside the lock
  std::size_t opening = 0;  // connections being opened outside the lock
  // The write transaction of this handle under way, if any: the others wait
  // for their turn here, and get it the moment it ends, instead of polling
  // the file lock in SQLite's busy wait with ever longer sleeps.
  bool writing = false;
  std::thread::id writer;
  // The tickets of the transactions waiting for the turn, in the order they
  // asked for it: the turn goes to the first of them, first come first served.
  std::deque<std::uint64_t> waiting;
  std::uint64_t next_ticket = 0;
};

struct Lease {
  Lease(std::shared_ptr<Pool> p, std::unique_ptr<Connection> c) : pool(std::move(p)), conn(std::move(c)) {}
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
  ~Lease();

  std::shared_ptr<Pool> pool;
  std::unique_ptr<Connection> conn;
  bool write_turn = false;  // holds the pool's turn to write
};

Lease::~Lease() {
  std::unique_ptr<Connection> to_close;
  {
    std::lock_guard lock(pool->mu);
    pool->busy.erase(conn.get());
    if (write_turn) pool->writing = false;
    // A connection left inside a transaction is never handed out again.
    if (pool->closed || pool->idle.size() >= Pool::kMaxIdle || !conn->autocommit()) {
      to_close = std::move(conn);
      ++pool->closing;
    } else {
      pool->idle.push_back(std::move(conn));
    }
  }
  if (to_close) {
    to_close.reset();
    std::lock_guard lock(pool->mu);
    --pool->closing;
  }
  pool->changed.notify_all();
}

namespace {

Result<std::unique_ptr<Lease>> acquire(const std::shared_ptr<Pool>& pool) {
  std::unique_ptr<Connection> conn;
  {
    std::lock_guard lock(pool->mu);
    if (pool->closed) return fail(kClosedMessage);
    if (!pool->idle.empty()) {
      conn = std::move(pool->idle.back());
      pool->idle.pop_back();
      pool->busy[conn.get()] = Pool::Busy{std::this_thread::get_id()};
      return std::make_unique<Lease>(pool, std::move(conn));
    }
    ++pool->opening;  // a close() waits for it, so that it never outlives the close
  }
  auto opened = Connection::open(pool->path, pool->read_only, &pool->closed);
  if (opened) {
    conn = std::move(*opened);
    std::lock_guard lock(pool->mu);
    if (!pool->closed) {
      --pool->opening;
      pool->busy[conn.get()] = Pool::Busy{std::this_thread::get_id()};
      return std::make_unique<Lease>(pool, std::move(conn));
    }
  }
  conn.reset();  // failed, or closed while opening
  {
    std::lock_guard lock(pool->mu);
    --pool->opening;
  }
  pool->changed.notify_all();
  if (!opened) return std::unexpected(opened.error());
  return fail(kClosedMessage);
}

// How long a transaction waits for another one of the handle to end before
// it goes on to SQLite's own wait for the lock (which then answers).
constexpr auto kWriteTurnWait = std::chrono::seconds(5);

// Waits for the handle's turn to write; waiting transactions get it in the
// order they asked for it. A thread that already holds the turn (a
// transaction begun inside another) does not wait on itself: SQLite's busy
// wait answers it, as it did before there were turns.
void take_write_turn(Lease& lease) {
  Pool& pool = *lease.pool;
  const auto me = std::this_thread::get_id();
  std::unique_lock lock(pool.mu);
  if (pool.writing && pool.writer == me) return;
  const std::uint64_t ticket = pool.next_ticket++;
  pool.waiting.push_back(ticket);
  const bool mine = pool.changed.wait_for(
      lock, kWriteTurnWait, [&] { return pool.closed || (!pool.writing && pool.waiting.front() == ticket); });
  if (!mine || pool.closed) {
    // Gives up its place; the one behind it may be first now.
    std::erase(pool.waiting, ticket);
    lock.unlock();
    pool.changed.notify_all();
    return;
  }
  pool.waiting.pop_front();
  pool.writing = true;
  pool.writer = me;
  lease.write_turn = true;
}

// Marks the connection as ending its transaction; false when the pool is closed.
bool begin_ending(Lease& lease, bool even_if_closed) {
  std::lock_guard lock(lease.pool->mu);
  if (lease.pool->closed && !even_if_closed) return false;
  lease.pool->busy[lease.conn.get()].ending = true;
  return true;
}

void end_ending(Lease& lease) {
  std::lock_guard lock(lease.pool->mu);
  lease.pool->busy[lease.conn.get()].ending = false;
}

}  // namespace

}  // namespace detail

using detail::Lease;
using detail::Pool;

Database::Database(std::string path, bool read_only, std::shared_ptr<Pool> pool)
    : path_(std::move(path)), read_only_(read_only), pool_(std::move(pool)) {}

Database::~Database() { close(std::chrono::milliseconds(0)); }

Result<std::shared_ptr<Database>> Database::open(const std::string& path) { return open_with(path, false); }

Result<std::shared_ptr<Database>> Database::open_read_only(const std::string& path) { return open_with(path, true); }

Result<std::shared_ptr<Database>> Database::open_with(const std::string& path, bool read_only) {
  auto pool = std::make_shared<Pool>(path, read_only);
  {
    // The first connection proves that the file opens as a database.
    auto lease = detail::acquire(pool);
    if (!lease) return std::unexpected(lease.error());
  }
  return std::shared_ptr<Database>(new Database(path, read_only, std::move(pool)));
}

bool Database::closed() const { return pool_->closed; }

bool Database::close(std::chrono::milliseconds wait) {
  std::vector<std::unique_ptr<detail::Connection>> idle;
  {
    std::lock_guard lock(pool_->mu);
    pool_->closed = true;
    idle = std::move(pool_->idle);
    pool_->idle.clear();
    pool_->closing += idle.size();
    for (auto& [conn, busy] : pool_->busy) {
      if (!busy.ending) conn->interrupt();
    }
  }
  pool_->changed.notify_all();  // transactions waiting for their turn give up
  if (!idle.empty()) {
    const std::size_t n = idle.size();
    idle.clear();
    std::lock_guard lock(pool_->mu);
    pool_->closing -= n;
  }
  // Connections this thread holds come back only after close() returns.
  const auto me = std::this_thread::get_id();
  std::unique_lock lock(pool_->mu);
  pool_->changed.wait_for(lock, wait, [&] {
    if (pool_->closing != 0 || pool_->opening != 0) return false;
    for (const auto& [conn, busy] : pool_->busy) {
      if (busy.owner != me) return false;
    }
    return true;
  });
  return pool_->busy.empty() && pool_->closing == 0 && pool_->opening == 0;
}

Status Database::with_connection(const std::function<Status(detail::Connection&)>& fn) {
  auto lease = detail::acquire(pool_);
  if (!lease) return std::unexpected(lease.error());
  return fn(*(*lease)->conn);
}

Result<Tx> Database::begin() {
  auto lease = detail::acquire(pool_);
  if (!lease) return std::unexpected(lease.error());
  detail::take_write_turn(**lease);
  ORLU_RETURN_IF_ERROR((*lease)->conn->run("BEGIN IMMEDIATE", {}, RowCallback{}));
  return Tx(std::move(*lease));
}

Tx::Tx(std::unique_ptr<Lease> lease) : lease_(std::move(lease)) {}

Tx::Tx(Tx&& other) noexcept : lease_(std::move(other.lease_)) {}

Tx::~Tx() { rollback(); }

Status Tx::with_connection(const std::function<Status(detail::Connection&)>& fn) {
  if (!lease_) return fail("事务已结束");
  return fn(*lease_->conn);
}

Status Tx::commit() {
  if (!lease_) return fail("事务已结束");
  if (!detail::begin_ending(*lease_, false)) {
    rollback();
    return fail(kClosedMessage);
  }
  auto status = lease_->conn->run_after_close("COMMIT");
  detail::end_ending(*lease_);
  if (!status) {
    rollback();
    return status;
  }
  lease_.reset();
  return {};
}

void Tx::rollback() {
  if (!lease_) return;
  detail::begin_ending(*lease_, true);
  if (!lease_->conn->autocommit()) (void)lease_->conn->run_after_close("ROLLBACK");
  detail::end_ending(*lease_);
  lease_.reset();
}

}  // namespace orlu::db
