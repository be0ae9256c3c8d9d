#pragma once
// A disk that fails on demand, for tests of what a failed write or flush
// leaves behind. While the object lives, a SQLite VFS over the default one is
// the default for every database opened, and the platform layer's own file
// writes ask it too. arm(n) makes the nth write or sync from then on fail
// (SQLITE_IOERR_WRITE / SQLITE_IOERR_FSYNC, or EIO); every other one goes
// through to the real disk. One object at a time.
#include <cstdint>

namespace orlu::testing {

class FaultyDisk {
 public:
  FaultyDisk();
  ~FaultyDisk();
  FaultyDisk(const FaultyDisk&) = delete;
  FaultyDisk& operator=(const FaultyDisk&) = delete;

  // Counts writes and syncs from zero; the nth one (1-based) fails.
  void arm(std::int64_t n);
  // No more failures; the count stops.
  void disarm();
  // Whether the armed failure has happened.
  bool injected() const;
  // Writes and syncs counted since arm().
  std::int64_t steps() const;
};

}  // namespace orlu::testing
