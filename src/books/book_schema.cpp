#include "books/book_schema.h"

#include <fmt/format.h>

#include "db/core_schema.h"
#include "db/sql_split.h"
#include "industry/registry.h"
#include "pos/pos_migrations.h"

namespace orlu::books {

namespace {

// A module's schema and migrations on an opening: every failure ignored.
void migrate_module(db::Database& db, const industry::IndustryPlugin& module) {
  for (const auto& statement : db::splitSQLStatements(module.ExtraSchema())) (void)db.Exec(statement);
  for (const auto& statement : module.ExtraMigrations()) (void)db.Exec(statement);
}

Status fill_new_book(db::Database& db, const std::string& company_name, const std::string& industry_type) {
  ORLU_RETURN_IF_ERROR(db::psiCreateCoreSchema(db, company_name));
  pos::psiVipMigrate(db);
  const auto* module = industry::Get(industry_type.empty() ? "general" : industry_type);
  if (module == nullptr) return {};
  for (const auto& statement : db::splitSQLStatements(module->ExtraSchema())) {
    if (auto r = db.Exec(statement); !r) {
      return fail(fmt::format("行业DDL失败 [{}...]: {}", db::statementHead(statement), r.error().message),
                  r.error().detail);
    }
  }
  for (const auto& statement : module->ExtraMigrations()) (void)db.Exec(statement);
  if (auto seeded = module->ExtraSeeds(db); !seeded) {
    return fail("行业初始数据失败: " + seeded.error().message, seeded.error().detail);
  }
  return {};
}

}  // namespace

Status psiInitDatabase(const std::string& path, const std::string& company_name, const std::string& industry_type) {
  auto db = db::Database::Open(path);
  if (!db) return fail("打开数据库失败: " + db.error().message, db.error().detail);
  auto status = fill_new_book(**db, company_name, industry_type);
  (*db)->Close();
  return status;
}

void psiMigrateDB(db::Database& db, const std::string& industry_type) {
  db::psiMigrateCore(db);
  pos::psiPosShiftMigrate(db);
  pos::psiVipMigrate(db);
  if (!industry_type.empty() && industry_type != "general") {
    if (const auto* module = industry::Get(industry_type)) migrate_module(db, *module);
  }
  for (const auto& addon : industry::ListAddons()) {
    if (addon.backing_type.empty()) continue;
    if (const auto* module = industry::Get(addon.backing_type)) migrate_module(db, *module);
  }
}

}  // namespace orlu::books
