#include "industry/book_tables.h"

#include <fmt/format.h>

#include "db/sql_split.h"
#include "industry/registry.h"

namespace orlu::industry {

namespace {

// A module's schema and migrations on an opening: every failure ignored.
void migrate_module(db::Database& db, const IndustryPlugin& module) {
  for (const auto& statement : db::splitSQLStatements(module.ExtraSchema())) (void)db.Exec(statement);
  for (const auto& statement : module.ExtraMigrations()) (void)db.Exec(statement);
}

}  // namespace

Status create_module_tables(db::Database& db, const std::string& industry_type) {
  const auto* module = Get(industry_type.empty() ? "general" : industry_type);
  if (module == nullptr) return {};
  for (const auto& statement : db::splitSQLStatements(module->ExtraSchema())) {
    if (auto r = db.Exec(statement); !r) {
      return fail(fmt::format("行业DDL失败 [{}...]: {}", db::statement_head(statement), r.error().message),
                  r.error().detail);
    }
  }
  for (const auto& statement : module->ExtraMigrations()) (void)db.Exec(statement);
  if (auto seeded = module->ExtraSeeds(db); !seeded) {
    return fail("行业初始数据失败: " + seeded.error().message, seeded.error().detail);
  }
  return {};
}

void migrate_module_tables(db::Database& db, const std::string& industry_type) {
  if (!industry_type.empty() && industry_type != "general") {
    if (const auto* module = Get(industry_type)) migrate_module(db, *module);
  }
  for (const auto& addon : ListAddons()) {
    if (addon.backing_type.empty()) continue;
    if (const auto* module = Get(addon.backing_type)) migrate_module(db, *module);
  }
}

}  // namespace orlu::industry
