/*
 * Keeps the installed SchemaExtension list in a process-wide holder. A new book gets the core
 * schema, then each extension's create in order. An opening derives a version text from the
 * program version, the industry and a digest of every core statement and each migrating
 * extension's version. It runs psiMigrateDB only when that text differs from the one stored in
 * psi_repair_mark, and stores the new one only if no step failed.
 */
#include "books/book_schema.h"

#include <fmt/format.h>

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "base/app_log.h"
#include "base/installed.h"
#include "db/core_schema.h"
#include "db/migration_watch.h"

namespace orlu::books {

namespace {

using Extensions = std::vector<SchemaExtension>;

// The name of the book's schema version in psi_repair_mark.
constexpr std::string_view kSchemaMark = "book_schema";

Installed<Extensions>& installed() {
  static Installed<Extensions> extensions;
  return extensions;
}

// Returns at the first failing step, so no later extension runs on a half-made book.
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

std::string book_schema_version(const std::string& industry_type) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  auto add = [&h](std::string_view text) {
    // FNV-1a: each byte is folded in as h = (h ^ byte) * prime.
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    // An extra 0xff byte after each text makes different splits of the same bytes hash different
    // sequences. For example "ab","c" hashes a b ff c ff, while "a","bc" hashes a ff b c ff.
    h = (h ^ 0xffu) * 1099511628211ull;
  };
  for (const auto* list : {&db::core_opening_statements(), &db::core_touch_triggers(), &db::core_data_repairs()}) {
    for (const auto& statement : *list) add(statement);
  }
  for (const auto& extension : *installed().get()) {
    if (!extension.migrate) continue;
    // An extension that migrates but gives no version empties the whole version. With an empty
    // version, migrate_when_needed migrates on every opening and never stores a version.
    if (!extension.version) return {};
    add(extension.version(industry_type));
  }
  return fmt::format("{}/{}/{:016x}", ORLU_VERSION, industry_type, h);
}

void migrate_when_needed(db::Database& db, const std::string& industry_type) {
  const std::string version = book_schema_version(industry_type);
  if (!version.empty()) {
    auto stored = db.QueryRow("SELECT value FROM psi_repair_mark WHERE name = ?", {std::string(kSchemaMark)});
    if (stored && *stored && (*stored)->get_text(0) == version) return;
  }
  db::MigrationWatch watch;
  psiMigrateDB(db, industry_type);
  // A book whose core tables are missing after all, or where a step failed
  // other than by finding its work done, keeps no version: the next opening
  // tries again.
  if (watch.failures() > 0) {
    psiLog("[migrate] {} 个升级步骤失败，下次打开时重试: {}", watch.failures(), watch.first_failure());
    return;
  }
  // Only an error from the product query skips the store, such as when the table is missing. An
  // empty product table still lets the version be stored.
  if (version.empty() || !db.QueryRow("SELECT 1 FROM product LIMIT 1")) return;
  (void)db.Exec("INSERT OR REPLACE INTO psi_repair_mark (name, value) VALUES (?, ?)",
                {std::string(kSchemaMark), version});
}

}  // namespace orlu::books
