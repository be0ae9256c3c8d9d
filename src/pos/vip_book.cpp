#include "pos/vip_book.h"

#include <memory>
#include <mutex>
#include <string>

#include "books/current_book.h"
#include "cloud/permissions.h"
#include "pos/pos_migrations.h"

namespace orlu::pos {

Result<std::shared_ptr<db::Database>> psiVipDB() {
  auto db = books::psiGetDB();
  if (!db) return db;
  // The tables once per open handle: they only ever gain what is missing,
  // so later calls on the same handle would find nothing to add. The levels
  // are looked at every time.
  static std::mutex mu;
  static std::weak_ptr<db::Database> migrated;
  {
    std::lock_guard lock(mu);
    if (migrated.lock() != *db) {
      psiVipMigrate(**db);
      migrated = *db;
      return db;
    }
  }
  psiVipSeedLevels(**db);
  return db;
}

Status vip_require(std::string_view code) {
  if (cloud::psiHasPerm(code)) return {};
  return fail("没有操作权限: " + std::string(code));
}

}  // namespace orlu::pos
