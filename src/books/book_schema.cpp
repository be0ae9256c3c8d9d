#include "books/book_schema.h"

#include <utility>
#include <vector>

#include "base/installed.h"
#include "db/core_schema.h"

namespace orlu::books {

namespace {

using Extensions = std::vector<SchemaExtension>;

Installed<Extensions>& installed() {
  static Installed<Extensions> extensions;
  return extensions;
}

Status fill_new_book(db::Database& db, const std::string& company_name, const std::string& industry_type) {
  ORLU_RETURN_IF_ERROR(db::psi_create_core_schema(db, company_name));
  for (const auto& extension : *installed().get()) {
    if (extension.create) ORLU_RETURN_IF_ERROR(extension.create(db, industry_type));
  }
  return {};
}

}  // namespace

void install_schema_extensions(std::vector<SchemaExtension> list) { installed().set(std::move(list)); }

Status psiInitDatabase(const std::string& path, const std::string& company_name, const std::string& industry_type) {
  auto db = db::Database::open(path);
  if (!db) return fail("打开数据库失败: " + db.error().message, db.error().detail);
  auto status = fill_new_book(**db, company_name, industry_type);
  (*db)->close();
  return status;
}

void psiMigrateDB(db::Database& db, const std::string& industry_type) {
  db::psi_migrate_core(db);
  for (const auto& extension : *installed().get()) {
    if (extension.migrate) extension.migrate(db, industry_type);
  }
}

}  // namespace orlu::books
