/*
 * Keeps one platform file lock per book in a process-wide table and counts the shared and
 * exclusive BookHold objects on it, so holds taken and released in any order share that lock. The
 * first exclusive hold raises the lock to exclusive, and the last one lowers it back when shared
 * holds remain. take never waits; take_past_brief_holds retries it with growing pauses. Beside the
 * lock files it writes, reads and lists working-copy records, whose keys are sealed for the
 * current user, and it offers the environment-driven kill and fail points.
 */
#include "books/book_lock.h"

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "base/files.h"
#include "base/hex.h"
#include "base/json.h"
#include "platform/private_files.h"
#include "platform/user_secret.h"

namespace orlu::books {

namespace fs = std::filesystem;

namespace {

// The locks this process holds, by lock file, with the number of holds of
// each kind.
struct HeldLock {
  platform::FileLock lock;
  // Live holds of each kind on this lock; when both reach zero the entry, with its FileLock, is
  // erased.
  int shared = 0;
  int exclusive = 0;
};

struct Held {
  std::mutex mu;
  std::map<std::string, HeldLock> locks;
};

Held& held() {
  static auto* h = new Held();  // never destroyed: holds may outlive static destruction
  return *h;
}

// Keyed by id alone, e.g. book 7 locks "<books_dir>/.locks/7.lock", so renaming the book's file
// never moves its lock.
fs::path lock_path(const fs::path& books_dir, std::int64_t id) {
  return book_locks_dir(books_dir) / (std::to_string(id) + ".lock");
}

}  // namespace

fs::path book_locks_dir(const fs::path& books_dir) { return books_dir / ".locks"; }

// The source's held_ becomes false, so its destructor and release change no counts.
BookHold::BookHold(BookHold&& other) noexcept
    : books_dir_(std::move(other.books_dir_)),
      id_(other.id_),
      exclusive_(other.exclusive_),
      held_(std::exchange(other.held_, false)) {}

BookHold& BookHold::operator=(BookHold&& other) noexcept {
  if (this != &other) {
    // Drops this object's own hold first, so its count is not leaked when it takes over another
    // hold.
    release();
    books_dir_ = std::move(other.books_dir_);
    id_ = other.id_;
    exclusive_ = other.exclusive_;
    held_ = std::exchange(other.held_, false);
  }
  return *this;
}

BookHold::~BookHold() { release(); }

void BookHold::release() {
  // Runs at most once per hold: a second call, or a call on a moved-from hold, returns here.
  if (!std::exchange(held_, false)) return;
  auto& h = held();
  std::lock_guard lock(h.mu);
  // The table is keyed by the path's text, so holds share an entry only when books_dir is spelled
  // the same way.
  auto it = h.locks.find(lock_path(books_dir_, id_).string());
  if (it == h.locks.end()) return;
  (exclusive_ ? it->second.exclusive : it->second.shared) -= 1;
  if (it->second.exclusive == 0 && it->second.shared == 0) {
    h.locks.erase(it);
  } else if (exclusive_ && it->second.exclusive == 0) {
    (void)it->second.lock.try_change(true);  // a shared lock is never refused to its exclusive holder
  }
}

Result<std::optional<BookHold>> BookHold::take(const fs::path& books_dir, std::int64_t id, bool exclusive) {
  fs::path path = lock_path(books_dir, id);
  auto& h = held();
  std::lock_guard lock(h.mu);
  auto it = h.locks.find(path.string());
  if (it != h.locks.end()) {
    // Only the first exclusive hold must raise the lock; if another process holds it shared the
    // raise is refused and no counts change.
    if (exclusive && it->second.exclusive == 0) {
      auto changed = it->second.lock.try_change(false);
      if (!changed) return std::unexpected(changed.error());
      if (!*changed) return std::optional<BookHold>();
    }
    (exclusive ? it->second.exclusive : it->second.shared) += 1;
  } else {
    // The ".locks" folder may not exist before a book's first hold.
    ORLU_RETURN_IF_ERROR(make_dirs(path.parent_path()));
    // The second argument asks for a shared lock when the hold is not exclusive.
    auto taken = platform::FileLock::try_lock_file(path, !exclusive);
    if (!taken) return std::unexpected(taken.error());
    if (!*taken) return std::optional<BookHold>();
    // A first shared hold starts the counts at shared 1, exclusive 0; an exclusive one at 0 and 1.
    HeldLock entry{std::move(**taken), exclusive ? 0 : 1, exclusive ? 1 : 0};
    h.locks.emplace(path.string(), std::move(entry));
  }
  BookHold hold(books_dir, id, exclusive);
  hold.held_ = true;
  return std::optional<BookHold>(std::move(hold));
}

Result<std::optional<BookHold>> BookHold::take_past_brief_holds(const fs::path& books_dir, std::int64_t id,
                                                                bool exclusive, std::chrono::milliseconds patience) {
  // The deadline is fixed once, so every retry counts against the same patience.
  const auto give_up = std::chrono::steady_clock::now() + patience;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    auto hold = take(books_dir, id, exclusive);
    if (!hold || *hold) return hold;
    // A shared hold that is granted shows that the others only have the book
    // open: that lasts, and nothing is gained by waiting.
    if (exclusive) {
      // If the exclusive take failed only because another process has the book shared, this shared
      // probe succeeds; the probe hold is released when it leaves scope.
      auto open_elsewhere = take(books_dir, id, false);
      if (!open_elsewhere) return std::unexpected(open_elsewhere.error());
      if (*open_elsewhere) return std::optional<BookHold>();
    }
    if (std::chrono::steady_clock::now() >= give_up) return std::optional<BookHold>();
    std::this_thread::sleep_for(pause);
    // Pauses run 1, 2, 4, 8, 16, then 20 ms on every later try.
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
}

Result<BookHold> take_book_exclusively(const fs::path& books_dir, std::int64_t id, std::string_view in_use) {
  auto hold = BookHold::take(books_dir, id, true);
  if (!hold) return std::unexpected(hold.error());
  // No value from take means another process holds the book, which becomes the in_use text.
  if (!*hold) return fail(std::string(in_use));
  return std::move(**hold);
}

fs::path working_record_path(const fs::path& books_dir, std::int64_t id) {
  return book_locks_dir(books_dir) / (std::to_string(id) + ".working");
}

Status write_working_record(const fs::path& books_dir, std::int64_t id, const WorkingCopyRecord& record) {
  Json keys = Json::array();
  // A key that cannot be kept for the user is left out: the copy is then
  // sealed back at the next opening with the password rather than at start-up.
  for (const auto& key : record.keys) {
    // Each key is hex-encoded before it is sealed; read_working_record reverses both steps.
    if (auto sealed = platform::seal_for_user(hex_encode(key))) keys.push_back(*sealed);
  }
  Json j{{"working", record.working.string()}, {"keys", std::move(keys)}, {"ready", record.ready}};
  ORLU_RETURN_IF_ERROR(make_dirs(book_locks_dir(books_dir)));
  return platform::write_private_file(working_record_path(books_dir, id), to_pretty_text(j));
}

std::optional<WorkingCopyRecord> read_working_record(const fs::path& books_dir, std::int64_t id) {
  auto text = read_file(working_record_path(books_dir, id));
  if (!text) return std::nullopt;
  Json j = Json::parse(*text, nullptr, false);
  // Unreadable or malformed JSON, or a record without a text "working", reads as no record.
  if (!j.is_object() || !j.contains("working") || !j["working"].is_string()) return std::nullopt;
  WorkingCopyRecord record;
  record.working = j["working"].get<std::string>();
  record.ready = j.value("ready", false);
  if (j.contains("keys") && j["keys"].is_array()) {
    for (const auto& k : j["keys"]) {
      if (!k.is_string()) continue;
      auto hex = platform::unseal_for_user(k.get<std::string>());
      if (!hex) continue;
      // Keys that fail to unseal or decode, or are not kKeySize bytes long, are skipped, so a
      // record may come back with fewer keys than were written.
      if (auto key = hex_decode(*hex); key && key->size() == kKeySize) record.keys.push_back(std::move(*key));
    }
  }
  return record;
}

void remove_working_record(const fs::path& books_dir, std::int64_t id) {
  // A missing record is not an error.
  std::error_code ignored;
  fs::remove(working_record_path(books_dir, id), ignored);
}

std::vector<std::int64_t> recorded_working_copies(const fs::path& books_dir) {
  std::vector<std::int64_t> ids;
  std::error_code ec;
  fs::directory_iterator it(book_locks_dir(books_dir), ec);
  if (ec) return ids;
  for (const auto& item : it) {
    const fs::path& p = item.path();
    if (p.extension() != ".working") continue;
    std::string stem = p.stem().string();
    // Only digit stems of at most 18 characters are taken; any 18-digit number fits in int64,
    // while 19 digits could overflow std::stoll.
    if (stem.empty() || stem.size() > 18 || stem.find_first_not_of("0123456789") != std::string::npos) continue;
    ids.push_back(std::stoll(stem));
  }
  return ids;
}

void kill_point(std::string_view step) {
  const char* at = std::getenv("ORLU_BOOKS_KILL_AT");
  // Only an exact match of the whole step name kills the process.
  if (at != nullptr && step == at) ::raise(SIGKILL);
}

bool fail_point(std::string_view step) {
  const char* at = std::getenv("ORLU_BOOKS_FAIL_AT");
  return at != nullptr && step == at;
}

}  // namespace orlu::books
