#pragma once
// Making a new book's database and bringing a book up to date when it opens:
// the core tables, then the tables the features above the books add through
// the extensions installed at start-up (the point-of-sale and membership
// tables, the tables of the book's industry module and of every add-on's
// backing module).
#include <functional>
#include <string>
#include <vector>

#include "base/error.h"
#include "db/database.h"

namespace orlu::books {

// What a feature adds to every book; a callable left empty does nothing.
// `industry_type` is the book's industry as the caller gave it.
struct SchemaExtension {
  // At creation, after the core tables; an error fails the creation.
  std::function<Status(db::Database&, const std::string& industry_type)> create;
  // On an opening, after the core migrations; failures are ignored.
  std::function<void(db::Database&, const std::string& industry_type)> migrate;
  // What `migrate` runs for the industry, as a text that changes whenever
  // what it does changes. An extension with `migrate` and without this makes
  // every opening run the migrations.
  std::function<std::string(const std::string& industry_type)> version;
};

// Replaces the installed extensions, which run in their order. Installed once
// at start-up, before any book is made or opened.
void install_schema_extensions(std::vector<SchemaExtension> extensions);

// Creates the database of a new book at `path`: the core tables with their
// first rows and seeds, then each extension's creation (the membership
// tables; the schema, migrations and seeds of the industry module).
// Failures: "打开数据库失败: " with the database's error; for a statement
// that fails, "执行DDL失败 [" with its first 60 bytes, "...]: " and the
// database's error; and the first extension's (the industry tables'
// "行业DDL失败 [...]: ..." and "行业初始数据失败: ..." in the same form). The
// database is closed on every way out; the caller removes the file after a
// failure.
[[nodiscard]] Status psiInitDatabase(const std::string& path, const std::string& company_name,
                                     const std::string& industry_type);

// Brings an open book up to date before its handle is published; runs on
// an opening that finds another schema version (migrate_when_needed): the
// core migrations, then each extension's. `industry_type` is the book's
// industry. Every statement runs by itself and its failure is ignored.
void psiMigrateDB(db::Database& db, const std::string& industry_type);

// The version of the book schema this program brings a book of the industry
// to: the program's version and a digest of every migration the opening runs;
// empty when an installed extension cannot tell its own.
std::string book_schema_version(const std::string& industry_type);

// An opening's migrations: psiMigrateDB when the book's stored schema version
// is not this program's, then the version stored, unless a step failed other
// than by finding its work done (db::is_already_there): such a book keeps its
// old version and the next opening migrates again. A book that has this
// version is left as it is.
void migrate_when_needed(db::Database& db, const std::string& industry_type);

}  // namespace orlu::books
