/*
 * Injects disk failures by wrapping SQLite's default VFS and hooking the platform layer's file
 * writes and the program's renames. Each opened file gets a FaultyFile header whose methods
 * forward to the real file stored right after it; writes and syncs first ask fails_now, which
 * shares one counter with the platform hook, so arm(n) counts SQLite and platform steps together.
 * Renames keep their own counter and fail from the nth on. All state is process-wide atomics, set
 * up by the constructor and put back by the destructor.
 */
#include "support/faulty_disk.h"

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "base/files.h"
#include "platform/private_files.h"

namespace orlu::testing {

namespace {

std::atomic<bool> armed{false};
std::atomic<std::int64_t> counted{0};
std::atomic<std::int64_t> fail_at{0};
std::atomic<bool> hit{false};

// Counts one write or sync; true when it is the one to fail.
bool fails_now() {
  if (!armed.load()) return false;
  // The count is 1-based and fails only on equality: after arm(3), steps 1 and 2 pass, step 3
  // fails, and steps 4 on pass again while still being counted.
  if (counted.fetch_add(1) + 1 != fail_at.load()) return false;
  hit.store(true);
  return true;
}

sqlite3_vfs* real_vfs = nullptr;
sqlite3_vfs faulty_vfs;

// A file of the faulty VFS: our methods, then the real file right behind.
struct FaultyFile {
  sqlite3_file base;
  // Points at the real VFS's file, placed in the same allocation right after this struct.
  sqlite3_file* real;
};

sqlite3_file* real_of(sqlite3_file* f) { return reinterpret_cast<FaultyFile*>(f)->real; }

int x_close(sqlite3_file* f) { return real_of(f)->pMethods->xClose(real_of(f)); }
int x_read(sqlite3_file* f, void* out, int n, sqlite3_int64 at) {
  return real_of(f)->pMethods->xRead(real_of(f), out, n, at);
}
int x_write(sqlite3_file* f, const void* in, int n, sqlite3_int64 at) {
  if (fails_now()) return SQLITE_IOERR_WRITE;
  return real_of(f)->pMethods->xWrite(real_of(f), in, n, at);
}
int x_truncate(sqlite3_file* f, sqlite3_int64 size) { return real_of(f)->pMethods->xTruncate(real_of(f), size); }
int x_sync(sqlite3_file* f, int flags) {
  if (fails_now()) return SQLITE_IOERR_FSYNC;
  return real_of(f)->pMethods->xSync(real_of(f), flags);
}
int x_file_size(sqlite3_file* f, sqlite3_int64* size) { return real_of(f)->pMethods->xFileSize(real_of(f), size); }
int x_lock(sqlite3_file* f, int level) { return real_of(f)->pMethods->xLock(real_of(f), level); }
int x_unlock(sqlite3_file* f, int level) { return real_of(f)->pMethods->xUnlock(real_of(f), level); }
int x_check_reserved(sqlite3_file* f, int* out) { return real_of(f)->pMethods->xCheckReservedLock(real_of(f), out); }
int x_file_control(sqlite3_file* f, int op, void* arg) {
  return real_of(f)->pMethods->xFileControl(real_of(f), op, arg);
}
int x_sector_size(sqlite3_file* f) { return real_of(f)->pMethods->xSectorSize(real_of(f)); }
int x_device_characteristics(sqlite3_file* f) { return real_of(f)->pMethods->xDeviceCharacteristics(real_of(f)); }
int x_shm_map(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  return real_of(f)->pMethods->xShmMap(real_of(f), region, size, extend, out);
}
int x_shm_lock(sqlite3_file* f, int offset, int n, int flags) {
  return real_of(f)->pMethods->xShmLock(real_of(f), offset, n, flags);
}
void x_shm_barrier(sqlite3_file* f) { real_of(f)->pMethods->xShmBarrier(real_of(f)); }
int x_shm_unmap(sqlite3_file* f, int remove) { return real_of(f)->pMethods->xShmUnmap(real_of(f), remove); }
int x_fetch(sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
  return real_of(f)->pMethods->xFetch(real_of(f), at, n, out);
}
int x_unfetch(sqlite3_file* f, sqlite3_int64 at, void* p) { return real_of(f)->pMethods->xUnfetch(real_of(f), at, p); }

// Version 3 routes the shared-memory and memory-map methods through too; every entry forwards
// unchanged except write and sync.
const sqlite3_io_methods faulty_methods = {
    3,
    x_close,
    x_read,
    x_write,
    x_truncate,
    x_sync,
    x_file_size,
    x_lock,
    x_unlock,
    x_check_reserved,
    x_file_control,
    x_sector_size,
    x_device_characteristics,
    x_shm_map,
    x_shm_lock,
    x_shm_barrier,
    x_shm_unmap,
    x_fetch,
    x_unfetch,
};

int x_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out_flags) {
  auto* file = reinterpret_cast<FaultyFile*>(f);
  file->real = reinterpret_cast<sqlite3_file*>(file + 1);
  // pMethods stays null if the real open leaves none, so SQLite does not call x_close on a file
  // that never opened; otherwise closing goes through to the real file.
  file->base.pMethods = nullptr;
  const int rc = real_vfs->xOpen(real_vfs, name, file->real, flags, out_flags);
  if (file->real->pMethods != nullptr) file->base.pMethods = &faulty_methods;
  return rc;
}
int x_delete(sqlite3_vfs*, const char* name, int sync_dir) { return real_vfs->xDelete(real_vfs, name, sync_dir); }
int x_access(sqlite3_vfs*, const char* name, int flags, int* out) {
  return real_vfs->xAccess(real_vfs, name, flags, out);
}
int x_full_pathname(sqlite3_vfs*, const char* name, int n, char* out) {
  return real_vfs->xFullPathname(real_vfs, name, n, out);
}

// The platform's kind of step is ignored, so its writes advance the same count as SQLite's.
bool platform_step_fails(platform::FileStep) { return fails_now(); }

std::atomic<bool> renames_armed{false};
std::atomic<std::int64_t> renames_counted{0};
std::atomic<std::int64_t> renames_fail_from{0};
std::atomic<std::int64_t> renames_failed{0};

bool rename_fails() {
  if (!renames_armed.load()) return false;
  // Fails at and after the nth rename: with a threshold of 2, the first passes and every later one
  // fails and is counted in renames_failed.
  if (renames_counted.fetch_add(1) + 1 < renames_fail_from.load()) return false;
  renames_failed.fetch_add(1);
  return true;
}

}  // namespace

FaultyDisk::FaultyDisk() {
  // The copy of the default VFS is made once per process and reused by every later FaultyDisk.
  if (real_vfs == nullptr) {
    real_vfs = sqlite3_vfs_find(nullptr);
    if (real_vfs == nullptr) throw std::runtime_error("no SQLite VFS");
    std::memcpy(&faulty_vfs, real_vfs, sizeof faulty_vfs);
    faulty_vfs.zName = "orlu-faulty";
    // SQLite allocates szOsFile bytes per open file, so this leaves room for the FaultyFile header
    // plus the real file.
    faulty_vfs.szOsFile = static_cast<int>(sizeof(FaultyFile)) + real_vfs->szOsFile;
    faulty_vfs.pNext = nullptr;
    faulty_vfs.xOpen = x_open;
    faulty_vfs.xDelete = x_delete;
    faulty_vfs.xAccess = x_access;
    faulty_vfs.xFullPathname = x_full_pathname;
  }
  sqlite3_vfs_register(&faulty_vfs, 1);
  platform::set_file_fault_hook(&platform_step_fails);
  set_rename_fault_hook(&rename_fails);
}

FaultyDisk::~FaultyDisk() {
  disarm();
  renames_work();
  platform::set_file_fault_hook(nullptr);
  // Puts back EIO, the error reported unless fail_with changed it.
  platform::set_file_fault_error(EIO);
  set_rename_fault_hook(nullptr);
  // Databases still open keep using it; it only stops being the default.
  sqlite3_vfs_register(real_vfs, 1);
}

void FaultyDisk::arm(std::int64_t n) {
  // Disarming first keeps a step on another thread from counting against a half-reset state;
  // arming last makes the new target take effect only once it is set.
  armed.store(false);
  counted.store(0);
  hit.store(false);
  fail_at.store(n);
  armed.store(true);
}

void FaultyDisk::disarm() { armed.store(false); }

bool FaultyDisk::injected() const { return hit.load(); }

std::int64_t FaultyDisk::steps() const { return counted.load(); }

void FaultyDisk::fail_with(int error_number) { platform::set_file_fault_error(error_number); }

void FaultyDisk::fail_renames_from(std::int64_t n) {
  // Same order as arm: stop, reset the counts, set the threshold, then start.
  renames_armed.store(false);
  renames_counted.store(0);
  renames_failed.store(0);
  renames_fail_from.store(n);
  renames_armed.store(true);
}

void FaultyDisk::renames_work() { renames_armed.store(false); }

std::int64_t FaultyDisk::failed_renames() const { return renames_failed.load(); }

}  // namespace orlu::testing
