#pragma once
// A disk that fails on demand, for tests of what a failed write or flush
// leaves behind. While the object lives, a SQLite VFS over the default one is
// the default for every database opened, and the platform layer's own file
// writes ask it too. arm(n) makes the nth write or sync from then on fail
// (SQLITE_IOERR_WRITE / SQLITE_IOERR_FSYNC, or EIO); every other one goes
// through to the real disk. Renames can be made to fail as well, from the nth
// on. One object at a time.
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
  // The error the failing write or sync of the platform layer reports (EIO
  // unless set; ENOSPC for a full disk).
  void fail_with(int error_number);

  // Renames of the program's own files (rename_file) counted from zero: the
  // nth and every later one fails with EIO, until renames_work().
  void fail_renames_from(std::int64_t n);
  void renames_work();
  // Renames that failed since fail_renames_from().
  std::int64_t failed_renames() const;
};

}  // namespace orlu::testing
