#pragma once
// An open book file: a small pool of SQLite connections (write-ahead journal,
// foreign keys on, busy timeout, synchronous NORMAL), so that concurrent
// callers never share a connection. Reads through the handle see committed
// data only. Shared by `std::shared_ptr`; closing while calls are under way
// is safe: they finish or fail with "数据库已关闭", and the connections they
// hold are closed when they give them back.
//
// A transaction (`Tx`) keeps one connection for its whole life. A thread that
// holds a write transaction must write through it: a write through the handle
// would wait for the transaction's own lock until the busy timeout.
#include <chrono>
#include <memory>
#include <string>

#include "base/error.h"
#include "db/queryer.h"

namespace orlu::db {

namespace detail {
struct Pool;
struct Lease;
}  // namespace detail

// The answer of every call on a closed handle.
inline constexpr const char* kClosedMessage = "数据库已关闭";

class Tx;

class Database final : public Queryer {
 public:
  // Opens (creating when missing) the file for reading and writing. The path
  // is taken literally, never as a URI. Fails when the file is not a database.
  [[nodiscard]] static Result<std::shared_ptr<Database>> open(const std::string& path);
  // Opens an existing file read-only, for looking into backup files.
  [[nodiscard]] static Result<std::shared_ptr<Database>> open_read_only(const std::string& path);

  ~Database() override;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Starts a write transaction (BEGIN IMMEDIATE) on a connection of its own.
  [[nodiscard]] Result<Tx> begin();

  // Marks the handle closed: later calls answer kClosedMessage, statements
  // running on other threads are interrupted (a commit already under way is
  // let finish), idle connections are closed at once and busy ones when they
  // are given back. Waits up to `wait` for the busy connections held by other
  // threads; answers whether every connection is closed. A second call only waits.
  bool close(std::chrono::milliseconds wait = std::chrono::seconds(10));
  bool closed() const;
  const std::string& path() const { return path_; }
  bool read_only() const { return read_only_; }

 protected:
  Status with_connection(const std::function<Status(detail::Connection&)>& fn) override;

 private:
  Database(std::string path, bool read_only, std::shared_ptr<detail::Pool> pool);
  [[nodiscard]] static Result<std::shared_ptr<Database>> open_with(const std::string& path, bool read_only);

  std::string path_;
  bool read_only_;
  std::shared_ptr<detail::Pool> pool_;
};

// A write transaction on one connection. Rolled back when it goes away
// without a successful commit(). Not for use by two threads at once.
class Tx final : public Queryer {
 public:
  Tx(Tx&& other) noexcept;
  Tx& operator=(Tx&&) = delete;
  Tx(const Tx&) = delete;
  Tx& operator=(const Tx&) = delete;
  ~Tx() override;

  // Commits; on failure the transaction is rolled back. Either way it ends.
  [[nodiscard]] Status commit();
  void rollback();
  bool active() const { return lease_ != nullptr; }

 protected:
  Status with_connection(const std::function<Status(detail::Connection&)>& fn) override;

 private:
  friend class Database;
  explicit Tx(std::unique_ptr<detail::Lease> lease);
  std::unique_ptr<detail::Lease> lease_;
};

}  // namespace orlu::db
