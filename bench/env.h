#pragma once
// What the workloads run on: the program in this process (its binding table
// on a bench data folder), the generated books (cached between runs), bare
// SQLite connections for the baselines and `orlu-psi-serve` child processes.
#include <sqlite3.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "app/app.h"
#include "app/binding.h"
#include "base/json.h"

namespace httplib {
class Client;
}

namespace orlu::bench {

namespace fs = std::filesystem;

// The generated books. Journal rows are the sales lines and their stock-log
// rows: 100k = 10,000 orders of 10 lines, 1M = 100,000 orders of 10 lines.
enum class BookKind {
  kSmall,        // a new book with a few products
  kRows100k,     // 10,000 orders, 10,000 products and partners
  kRows1M,       // 100,000 orders, 10,000 products and partners, members and shifts,
                 // 20,000 purchase orders, payments, member movements, 10,000 bound cells
  kPlain100MB,   // orders up to a 100 MB file
  kSealed100MB,  // the same, sealed under kBookPassword
  kServeSmall,   // a small book for the serve process
  kEyewear100k,  // an optical shop: the 100k orders, 100k prescriptions, processing orders and visits
};

// Every kind, in the order the cache lists them.
inline constexpr BookKind kEveryBook[] = {BookKind::kSmall,      BookKind::kRows100k,    BookKind::kRows1M,
                                          BookKind::kPlain100MB, BookKind::kSealed100MB, BookKind::kServeSmall,
                                          BookKind::kEyewear100k};

inline constexpr const char* kBookPassword = "bench-pass";

struct Book {
  std::int64_t id = 0;
  fs::path file;
  std::string password;
};

// A prepared statement of a bare connection, reset after each use.
class Stmt {
 public:
  Stmt(sqlite3* db, std::string_view sql);
  ~Stmt();
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  Stmt& bind(int i, std::int64_t v);
  Stmt& bind(int i, double v);
  Stmt& bind(int i, std::string_view v);
  // Steps once: true while a row is there.
  bool step();
  void done();  // runs to the end and resets
  void reset();
  std::int64_t int_at(int i) const { return sqlite3_column_int64(s_, i); }
  double double_at(int i) const { return sqlite3_column_double(s_, i); }
  std::string text_at(int i) const;
  int columns() const { return sqlite3_column_count(s_); }
  sqlite3_stmt* get() const { return s_; }

 private:
  sqlite3_stmt* s_ = nullptr;
};

// The rows of a statement as JSON objects keyed by column name, as a list
// answer carries them; the statement is reset afterwards.
Json rows_json(Stmt& s);

// A bare SQLite connection (busy timeout, write-ahead journal as the program keeps it).
class RawDb {
 public:
  explicit RawDb(const fs::path& path);
  ~RawDb();
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;
  void exec(std::string_view sql);
  std::int64_t scalar(std::string_view sql);
  sqlite3* get() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// An `orlu-psi-serve` child on the bench data folder; stopped when it goes away.
// It is started with posix_spawn (no copy of this large process) and its
// output comes through a pipe: the constructor returns as soon as the child
// has printed its address, and a thread reads what it prints later.
class ServeProcess {
 public:
  ServeProcess(const fs::path& exe, const fs::path& runtime_dir);
  ~ServeProcess();
  ServeProcess(const ServeProcess&) = delete;
  ServeProcess& operator=(const ServeProcess&) = delete;
  // A bound call over one kept-alive connection: the call's answer.
  Json call(std::string_view name, const Json& args);
  // The same without the check of a PsiResult's success.
  Json call_raw(std::string_view name, const Json& args);
  // The peak resident memory of the process so far, in megabytes.
  double peak_rss_mb() const;
  // The resident memory now, in megabytes.
  double rss_mb() const;
  // Starts the peak over from the memory resident now.
  void reset_peak() const;
  int port() const { return port_; }
  const std::string& token() const { return token_; }
  const std::string& url() const { return url_; }

 private:
  void stop();  // ends the child and the drain

  pid_t pid_ = -1;
  int output_ = -1;      // the read end of the child's output
  int stop_drain_ = -1;  // written to end the drain (while stop_read_ is open)
  int stop_read_ = -1;
  std::thread drain_;
  int port_ = 0;
  std::string token_;
  std::string url_;
  std::unique_ptr<httplib::Client> client_;
};

class Env {
 public:
  // `root`: the bench's own folder (books, homes); `serve`: orlu-psi-serve;
  // `bare_serve`: the minimal server of the start-up row's baseline.
  Env(fs::path root, fs::path serve, fs::path bare_serve, fs::path source_dir);
  ~Env();

  // A bound call in this process; the answer (a PsiResult is checked for success).
  Json call(std::string_view name, const Json& args = Json::array());
  // The same without the check.
  Json call_raw(std::string_view name, const Json& args = Json::array());
  const BindingTable& table() const { return table_; }
  App& app() { return *app_; }

  // The book, generated on first use and cached in the bench folder.
  const Book& book(BookKind kind);
  // Opens the book in this process (closing the one open before).
  void open(BookKind kind);
  void close();

  // A fresh serve process on the same data folder.
  std::unique_ptr<ServeProcess> start_serve();
  // A fresh minimal server, started the same way.
  std::unique_ptr<ServeProcess> start_bare_serve();

  const fs::path& root() const { return root_; }
  const fs::path& source_dir() const { return source_dir_; }
  const fs::path& serve_path() const { return serve_; }
  fs::path scratch(std::string_view name) const;  // a path in the bench's scratch folder

 private:
  std::unique_ptr<ServeProcess> start_process(const fs::path& exe);
  void load_cache();
  void save_cache();
  Book generate(BookKind kind);

  fs::path root_;
  fs::path serve_;
  fs::path bare_serve_;
  fs::path source_dir_;
  std::unique_ptr<App> app_;
  BindingTable table_;
  std::map<BookKind, Book> books_;
  int serve_count_ = 0;
};

// The generator's fill of a book file, in one transaction.
// Adds `orders` approved sales orders of 10 lines (numbers from generator order
// `first_order` on) with their journal rows; makes `products` products (with
// stock) and `partners` customers first when the book has none.
void fill_orders(const fs::path& file, int orders, int first_order, int products, int partners);
// Adds `orders` approved purchase orders of 10 lines over the last year with
// their journal rows, and pays most sales and purchase orders in full.
void fill_purchases_and_payments(const fs::path& file, int orders);
// Spreads the members' joining over the year, makes a sale in five a
// member's and adds `rows` wallet and `rows` points movements.
void fill_member_activity(const fs::path& file, int rows);
// A location tree of the default warehouse: zones, shelves and `cells` bins,
// each bin bound to a product and holding its stock.
void fill_warehouse_cells(const fs::path& file, int zones, int shelves_per_zone, int cells);
inline constexpr int kCellZones = 10;
inline constexpr int kCellShelvesPerZone = 10;
inline constexpr int kBoundCells = 10'000;
void fill_members_and_shifts(const fs::path& file, int members, int shifts, int logs_per_shift);
// Adds `rows` prescriptions, processing orders and member visits spread over
// the last year, a profile per member, lens SKUs with stock and recharges.
void fill_eyewear(const fs::path& file, int rows);

}  // namespace orlu::bench
