#pragma once
// One SQLite connection with its cache of prepared statements. Used by one
// thread at a time (the pool hands it out); only interrupt() may be called from
// another thread while the connection is alive.
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "db/queryer.h"

struct sqlite3;
struct sqlite3_stmt;

namespace orlu::db::detail {

class Connection {
 public:
  // `closed` is the owning pool's flag; it outlives the connection.
  [[nodiscard]] static Result<std::unique_ptr<Connection>> open(const std::string& path, bool read_only,
                                                                const std::atomic<bool>* closed);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Runs one statement. Rows go to `on_row` (skipped when it is empty), at
  // most `max_rows` of them when that is not 0. `out` receives the changes.
  [[nodiscard]] Status run(std::string_view sql, const Params& params, const RowCallback& on_row,
                           std::size_t max_rows = 0, ExecResult* out = nullptr);
  // Runs a statement even when the pool is closed: for ending transactions.
  [[nodiscard]] Status run_after_close(std::string_view sql);

  void interrupt();
  // Whether no transaction is open on the connection.
  bool autocommit() const;

 private:
  struct CachedStmt {
    sqlite3_stmt* stmt = nullptr;
    bool in_use = false;
  };

  Connection(sqlite3* handle, const std::atomic<bool>* closed) : handle_(handle), closed_(closed) {}
  [[nodiscard]] Status run_impl(std::string_view sql, const Params& params, const RowCallback& on_row,
                                std::size_t max_rows, ExecResult* out);
  [[nodiscard]] Result<sqlite3_stmt*> prepare(std::string_view sql, bool* cached);
  void release(std::string_view sql, sqlite3_stmt* stmt, bool cached);
  Error error_for(int rc, std::string_view sql) const;

  sqlite3* handle_;
  const std::atomic<bool>* closed_;
  std::unordered_map<std::string, CachedStmt> cache_;
};

}  // namespace orlu::db::detail
