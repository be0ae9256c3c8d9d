/*
 * Keeps one list of real statement failures per thread, shared by all nested watches; each watch
 * remembers the list's length when it began and reads only the entries past it.
 */
#include "db/migration_watch.h"

#include <vector>

namespace orlu::db {

namespace {

// The real failures since the outermost watch of this thread began.
struct WatchState {
  int watches = 0;
  std::vector<std::string> failures;
};

WatchState& watch_state() {
  thread_local WatchState state;
  return state;
}

}  // namespace

bool is_already_there(const Error& e) {
  if (!e.from_database) return false;
  return e.message.starts_with("duplicate column name") || e.message.ends_with("already exists");
}

MigrationWatch::MigrationWatch() : start_(watch_state().failures.size()) { ++watch_state().watches; }

MigrationWatch::~MigrationWatch() {
  WatchState& state = watch_state();
  // Only the end of the outermost watch clears the list, so an inner watch never drops failures
  // that an outer one still counts.
  if (--state.watches == 0) state.failures.clear();
}

// For example, an outer watch has seen 2 failures, an inner one begins with start_ 2, and one more
// fails: inner reports 1, outer 3.
int MigrationWatch::failures() const { return static_cast<int>(watch_state().failures.size() - start_); }

std::string MigrationWatch::first_failure() const {
  const auto& failures = watch_state().failures;
  return failures.size() > start_ ? failures[start_] : std::string();
}

void note_statement_failure(const Error& e) {
  WatchState& state = watch_state();
  if (state.watches == 0 || is_already_there(e)) return;
  std::string text = e.message;
  if (!e.detail.empty()) text += " [" + e.detail.substr(0, 80) + "]";
  state.failures.push_back(std::move(text));
}

}  // namespace orlu::db
