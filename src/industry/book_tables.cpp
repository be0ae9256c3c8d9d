/*
 * Runs the industry modules' SQL against a book. At creation, one module's schema runs strictly,
 * followed by its migrations and seeds. At each opening, the schema and migrations of the industry
 * module and of every add-on's backing module run leniently. module_tables_text joins exactly the
 * statements an opening runs, in the same order.
 */
#include "industry/book_tables.h"

#include <fmt/format.h>

#include <vector>

#include "db/sql_split.h"
#include "industry/registry.h"

namespace orlu::industry {

namespace {

// A module's schema and migrations on an opening: every failure ignored.
void migrate_module(db::Database& db, const IndustryPlugin& module) {
  // The schema text is split into single statements so that one failing statement does not stop
  // the rest.
  for (const auto& statement : db::splitSQLStatements(module.ExtraSchema())) (void)db.Exec(statement);
  for (const auto& statement : module.ExtraMigrations()) (void)db.Exec(statement);
}

}  // namespace

Status create_module_tables(db::Database& db, const std::string& industry_type) {
  const auto* module = Get(industry_type.empty() ? "general" : industry_type);
  // An unregistered type creates nothing and succeeds.
  if (module == nullptr) return {};
  for (const auto& statement : db::splitSQLStatements(module->ExtraSchema())) {
    if (auto r = db.Exec(statement); !r) {
      return fail(fmt::format("行业DDL失败 [{}...]: {}", db::statement_head(statement), r.error().message),
                  r.error().detail);
    }
  }
  // Migrations run before the seeds, and their failures never stop creation.
  for (const auto& statement : module->ExtraMigrations()) (void)db.Exec(statement);
  if (auto seeded = module->ExtraSeeds(db); !seeded) {
    return fail("行业初始数据失败: " + seeded.error().message, seeded.error().detail);
  }
  return {};
}

namespace {

// The modules whose tables an opening brings up to date, in order.
std::vector<const IndustryPlugin*> opening_modules(const std::string& industry_type) {
  std::vector<const IndustryPlugin*> modules;
  // "general" is skipped here; add-ons follow, and a module that backs both the industry and an
  // add-on appears twice.
  if (!industry_type.empty() && industry_type != "general") {
    if (const auto* module = Get(industry_type)) modules.push_back(module);
  }
  for (const auto& addon : ListAddons()) {
    if (addon.backing_type.empty()) continue;
    if (const auto* module = Get(addon.backing_type)) modules.push_back(module);
  }
  return modules;
}

}  // namespace

void migrate_module_tables(db::Database& db, const std::string& industry_type) {
  for (const auto* module : opening_modules(industry_type)) migrate_module(db, *module);
}

std::string module_tables_text(const std::string& industry_type) {
  std::string text;
  for (const auto* module : opening_modules(industry_type)) {
    text += module->ExtraSchema();
    text += '\n';
    for (const auto& statement : module->ExtraMigrations()) {
      text += statement;
      text += '\n';
    }
  }
  return text;
}

}  // namespace orlu::industry
