#pragma once
// The tables of the industry modules in a book: those of the book's
// industry module and of every add-on's backing module.
#include <string>

#include "base/error.h"
#include "db/database.h"

namespace orlu::industry {

// At a book's creation: the schema, migrations and seeds of the module of
// `industry_type` ("general" when empty or not registered; nothing when no
// module is registered). A schema statement that fails answers "行业DDL失败 ["
// with the statement's first 60 bytes, "...]: " and the database's message;
// failed seeds answer "行业初始数据失败: " and the seeds' message; migrations
// are passed over.
[[nodiscard]] Status create_module_tables(db::Database& db, const std::string& industry_type);

// On every opening: the schema and migrations of the module of
// `industry_type` (none for "general" or empty) and of every add-on's backing
// module. Every statement runs by itself and its failure is ignored.
void migrate_module_tables(db::Database& db, const std::string& industry_type);

// What migrate_module_tables runs for `industry_type`, as one text: it
// changes whenever what the opening does changes.
std::string module_tables_text(const std::string& industry_type);

}  // namespace orlu::industry
