#pragma once
// Making a new book's database and bringing a book up to date when it opens:
// the core tables, the point-of-sale and membership tables, and the tables of
// the book's industry module and of every add-on's backing module.
#include <string>

#include "base/error.h"
#include "db/database.h"

namespace orlu::books {

// Creates the database of a new book at `path`: the core tables with their
// first rows and seeds, the membership tables, and the schema, migrations and
// seeds of the industry module (`industry_type`, "general" when empty or not
// registered). Failures: "打开数据库失败: %w", "执行DDL失败 [%s...]: %w",
// "行业DDL失败 [%s...]: %w", "行业初始数据失败: %w". The database is closed
// on every way out; the caller removes the file after a failure.
[[nodiscard]] Status psiInitDatabase(const std::string& path, const std::string& company_name,
                                     const std::string& industry_type);

// Brings an open book up to date before its handle is published; runs on
// every opening. `industry_type` is the book's industry. Every statement runs
// by itself and its failure is ignored.
void psiMigrateDB(db::Database& db, const std::string& industry_type);

}  // namespace orlu::books
