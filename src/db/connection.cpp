/*
 * Wraps one SQLite handle and runs one statement at a time on it, caching prepared statements by
 * their SQL text. run checks the pool's closed flag, then run_impl prepares through the cache,
 * binds the parameters in order, steps the rows into the callback as Row values and hands the
 * statement back on every exit path. A cached statement is marked in use while it runs, so a
 * nested run of the same SQL gets its own uncached statement. The closed flag belongs to the pool
 * and is only read here.
 */
#include "db/connection.h"

#include <sqlite3.h>

#include <fmt/format.h>

#include "db/database.h"

namespace orlu::db::detail {

namespace {

constexpr int kBusyTimeoutMs = 5000;
constexpr std::size_t kMaxCachedStatements = 64;

// True for an empty view too, so a statement with nothing after it passes the one-statement check.
bool only_blank(std::string_view s) { return s.find_first_not_of(" \t\r\n") == std::string_view::npos; }

Value column_value(sqlite3_stmt* stmt, int i) {
  switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
      return Value(static_cast<std::int64_t>(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT:
      return Value(sqlite3_column_double(stmt, i));
    case SQLITE_TEXT: {
      // The length comes from sqlite3_column_bytes, not from the terminator, so text holding NUL
      // bytes is kept whole; a null pointer gives an empty string.
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
      return Value(std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, i))));
    }
    case SQLITE_BLOB: {
      const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, i));
      const auto n = static_cast<std::size_t>(sqlite3_column_bytes(stmt, i));
      // A zero-length blob can come back as a null pointer, which becomes an empty Blob.
      return Value(data ? Blob(data, data + n) : Blob());
    }
    default:
      return Value();
  }
}

// index is 1-based, as SQLite numbers parameters.
int bind_value(sqlite3_stmt* stmt, int index, const Value& v) {
  return std::visit(
      [&](const auto& x) -> int {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return sqlite3_bind_null(stmt, index);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          return sqlite3_bind_int64(stmt, index, x);
        } else if constexpr (std::is_same_v<T, double>) {
          return sqlite3_bind_double(stmt, index, x);
        } else if constexpr (std::is_same_v<T, std::string>) {
          // SQLITE_TRANSIENT makes SQLite copy the bytes, so the Value need not outlive the
          // binding.
          return sqlite3_bind_text64(stmt, index, x.data(), x.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        } else {
          return sqlite3_bind_blob64(stmt, index, x.data(), x.size(), SQLITE_TRANSIENT);
        }
      },
      v.variant());
}

Status exec_plain(sqlite3* handle, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(handle, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    // sqlite3_exec may leave err null, so the handle's last message stands in.
    std::string message = err ? err : sqlite3_errmsg(handle);
    sqlite3_free(err);
    return std::unexpected(Error{std::move(message), sql, true, ErrorKind::storage});
  }
  return {};
}

}  // namespace

Result<std::unique_ptr<Connection>> Connection::open(const std::string& path, bool read_only,
                                                     const std::atomic<bool>* closed) {
  sqlite3* handle = nullptr;
  const int flags = read_only ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  const int rc = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open can still hand back a handle that holds the message, and it must be closed;
    // sqlite3_close_v2 accepts null.
    std::string message = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
    sqlite3_close_v2(handle);
    return std::unexpected(Error{std::move(message), path, true, ErrorKind::storage});
  }
  std::unique_ptr<Connection> conn(new Connection(handle, closed));
  sqlite3_busy_timeout(handle, kBusyTimeoutMs);
  if (!read_only) {
    ORLU_RETURN_IF_ERROR(exec_plain(handle, "PRAGMA journal_mode=WAL"));
    ORLU_RETURN_IF_ERROR(exec_plain(handle, "PRAGMA foreign_keys=ON"));
    ORLU_RETURN_IF_ERROR(exec_plain(handle, "PRAGMA synchronous=NORMAL"));
  }
  // Reading the schema proves the file is a database.
  ORLU_RETURN_IF_ERROR(exec_plain(handle, "SELECT count(*) FROM sqlite_master"));
  return conn;
}

Connection::~Connection() {
  for (auto& [sql, cached] : cache_) sqlite3_finalize(cached.stmt);
  sqlite3_close_v2(handle_);
}

void Connection::interrupt() { sqlite3_interrupt(handle_); }

bool Connection::autocommit() const { return sqlite3_get_autocommit(handle_) != 0; }

Error Connection::error_for(int rc, std::string_view sql) const {
  // An interrupt issued because the pool closed is reported with the closed message rather than
  // SQLite's text.
  if (rc == SQLITE_INTERRUPT && closed_->load())
    return Error{kClosedMessage, std::string(sql), false, ErrorKind::storage};
  return Error{sqlite3_errmsg(handle_), std::string(sql), true, ErrorKind::storage};
}

Result<sqlite3_stmt*> Connection::prepare(std::string_view sql, bool* cached) {
  *cached = false;
  auto it = cache_.find(std::string(sql));
  // An entry already running, as in a nested query from a row callback, is passed over; a fresh
  // statement is prepared for it.
  if (it != cache_.end() && !it->second.in_use) {
    it->second.in_use = true;
    *cached = true;
    return it->second.stmt;
  }
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  int rc =
      sqlite3_prepare_v3(handle_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
  if (rc != SQLITE_OK) return std::unexpected(error_for(rc, sql));
  if (stmt == nullptr) return fail("SQL 语句为空", std::string(sql));
  // rest is what follows the first statement, measured from tail to the end of sql.
  const std::string_view rest(tail, static_cast<std::size_t>(sql.data() + sql.size() - tail));
  if (!only_blank(rest)) {
    // Anything after the first statement must be comments only.
    sqlite3_stmt* extra = nullptr;
    rc = sqlite3_prepare_v2(handle_, rest.data(), static_cast<int>(rest.size()), &extra, nullptr);
    // Comments alone prepare to a null statement with SQLITE_OK; any real statement or parse error
    // means more than one statement was given.
    const bool more = rc != SQLITE_OK || extra != nullptr;
    sqlite3_finalize(extra);
    if (more) {
      sqlite3_finalize(stmt);
      return fail("一次只能执行一条 SQL 语句", std::string(sql));
    }
  }
  if (it == cache_.end()) {
    // When the cache is full, every idle entry is finalized at once rather than only the oldest.
    if (cache_.size() >= kMaxCachedStatements) {
      for (auto i = cache_.begin(); i != cache_.end();) {
        if (i->second.in_use) {
          ++i;
        } else {
          sqlite3_finalize(i->second.stmt);
          i = cache_.erase(i);
        }
      }
    }
    // If all 64 entries are in use, or the SQL is cached but busy, the statement stays uncached
    // and release finalizes it.
    if (cache_.size() < kMaxCachedStatements) {
      cache_.emplace(std::string(sql), CachedStmt{stmt, true});
      *cached = true;
    }
  }
  return stmt;
}

void Connection::release(std::string_view sql, sqlite3_stmt* stmt, bool cached) {
  if (!cached) {
    sqlite3_finalize(stmt);
    return;
  }
  // Resetting and clearing bindings leaves the cached statement ready for its next run with no old
  // values.
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  if (auto it = cache_.find(std::string(sql)); it != cache_.end()) it->second.in_use = false;
}

Status Connection::run(std::string_view sql, const Params& params, const RowCallback& on_row, std::size_t max_rows,
                       ExecResult* out) {
  if (closed_->load()) return fail(kClosedMessage, std::string(sql));
  return run_impl(sql, params, on_row, max_rows, out);
}

// Skips the closed check so a transaction can still be ended after the pool closes.
Status Connection::run_after_close(std::string_view sql) { return run_impl(sql, {}, {}, 0, nullptr); }

Status Connection::run_impl(std::string_view sql, const Params& params, const RowCallback& on_row, std::size_t max_rows,
                            ExecResult* out) {
  bool cached = false;
  auto prepared = prepare(sql, &cached);
  if (!prepared) return std::unexpected(prepared.error());
  sqlite3_stmt* stmt = *prepared;
  // Releases the statement on every return below, including binding and stepping errors.
  struct Releaser {
    Connection* self;
    std::string_view sql;
    sqlite3_stmt* stmt;
    bool cached;
    ~Releaser() { self->release(sql, stmt, cached); }
  } releaser{this, sql, stmt, cached};

  // SQLite counts up to the highest numbered parameter: "?1 AND ?3" wants 3 values, so exactly 3
  // must be given.
  const int wanted = sqlite3_bind_parameter_count(stmt);
  if (static_cast<std::size_t>(wanted) != params.size()) {
    return fail(fmt::format("SQL 参数个数不符：需要 {} 个，给出 {} 个", wanted, params.size()), std::string(sql));
  }
  for (std::size_t i = 0; i < params.size(); ++i) {
    const int rc = bind_value(stmt, static_cast<int>(i + 1), params[i]);
    if (rc != SQLITE_OK) return std::unexpected(error_for(rc, sql));
  }

  std::shared_ptr<const std::vector<std::string>> columns;
  std::size_t seen = 0;
  for (;;) {
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) return std::unexpected(error_for(rc, sql));
    // Without a callback the statement is still stepped to the end, which is what carries out
    // writes.
    if (!on_row) continue;
    const int n = sqlite3_column_count(stmt);
    // Column names are read once and shared by every Row of this run.
    if (!columns) {
      auto names = std::make_shared<std::vector<std::string>>();
      for (int i = 0; i < n; ++i) {
        const char* name = sqlite3_column_name(stmt, i);
        names->emplace_back(name ? name : "");
      }
      columns = std::move(names);
    }
    std::vector<Value> values;
    values.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) values.push_back(column_value(stmt, i));
    ORLU_RETURN_IF_ERROR(on_row(Row(columns, std::move(values))));
    // Stops stepping early once the limit is reached; the Releaser's reset ends the statement.
    if (max_rows != 0 && ++seen >= max_rows) break;
  }
  if (out != nullptr) {
    // These report the handle's most recent change, so they cover this statement only when it was
    // a write.
    out->rows_affected = sqlite3_changes64(handle_);
    out->last_insert_id = sqlite3_last_insert_rowid(handle_);
  }
  return {};
}

}  // namespace orlu::db::detail
