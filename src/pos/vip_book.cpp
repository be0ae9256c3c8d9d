#include "pos/vip_book.h"

#include <string>

#include "books/current_book.h"
#include "cloud/permissions.h"
#include "pos/pos_migrations.h"

namespace orlu::pos {

Result<std::shared_ptr<db::Database>> psiVipDB() {
  auto db = books::psiGetDB();
  if (!db) return db;
  psiVipMigrate(**db);
  return db;
}

Status vip_require(std::string_view code) {
  if (cloud::psiHasPerm(code)) return {};
  return fail("没有操作权限: " + std::string(code));
}

}  // namespace orlu::pos
