#pragma once
// Telling a migration step that found its work done from one that failed.
// An opening's migrations run every step by itself and go on past a
// failure; they keep their version in the book only when no step failed for
// another reason than finding what it adds already there, so that such a
// step is tried again at the next opening.
#include <cstddef>
#include <string>

#include "base/error.h"

namespace orlu::db {

// Whether a failed statement failed only because what it adds is there
// already: SQLite's "duplicate column name: …" of ALTER TABLE … ADD COLUMN
// and "… already exists" of a CREATE without IF NOT EXISTS. Any other
// failure (no such table, a constraint, a full disk, a locked book) is real.
bool is_already_there(const Error& e);

// Counts, while it lives, the statements run through Exec on this thread
// that fail for another reason than is_already_there. Watches nest; each
// counts the failures since it began.
class MigrationWatch {
 public:
  MigrationWatch();
  ~MigrationWatch();
  MigrationWatch(const MigrationWatch&) = delete;
  MigrationWatch& operator=(const MigrationWatch&) = delete;

  // The failures counted so far, and the first one's text ("" when none).
  int failures() const;
  std::string first_failure() const;

 private:
  std::size_t start_ = 0;
};

// Exec's report of a failed statement to the watches of this thread.
void note_statement_failure(const Error& e);

}  // namespace orlu::db
