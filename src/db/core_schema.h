#pragma once
// The core tables of an account book: the base script a new book is made
// from, the idempotent statements an opening runs once per program version
// (they bring books of older versions to the same shape), the touch
// triggers, the repairs of data written by older versions, and the
// dictionaries that must not be empty. Every opening step ignores the
// failure of single statements: "duplicate column" or "already exists" is
// expected.
#include <string>
#include <vector>

#include "base/error.h"
#include "db/database.h"

namespace orlu::db {

// Statements (after splitting) of the base script: 22 tables, each followed
// by its indexes (13 in all).
const std::string& core_base_schema_script();

// The core part of a new book: runs the base script (the first failing
// statement ends it with "执行DDL失败 [<the statement's first 60 characters>...]:
// <the database's message>"), inserts the first rows
// (company profile, default warehouse, default category; failures ignored)
// and seeds partner types and units.
[[nodiscard]] Status psi_create_core_schema(Database& db, const std::string& company_name);

// The opening statements, in order.
const std::vector<std::string>& core_opening_statements();
// The 16 touch triggers stamping document headers with their last change.
const std::vector<std::string>& core_touch_triggers();
// Repairs of data written by older versions, in order. Each looks only at
// rows past the ids bound as ?1 … ?6 (the highest ids of purchase and sales
// order lines, purchase and sales orders, products and stock-log rows that
// the repairs covered before; 0 for every row).
const std::vector<std::string>& core_data_repairs();

// The core part of an opening's migrations (psiMigrateDB): statements and
// triggers (skipped when the book's mark holds this program's version),
// repairs, units, the cash flag of pay methods, pay methods, partner types
// and the search indexes. The repairs run over every row once per book and
// program version and afterwards over the rows added since (none: nothing
// runs); the book keeps what they covered in the table psi_repair_mark.
void psi_migrate_core(Database& db);

// Seeds the 25 units when there is none.
void psiSeedDefaultUnits(Database& db);
// Seeds the four pay methods when there is none.
void psiSeedDefaultPayMethods(Database& db);
// Inserts the built-in partner types "供应商" and "客户" unless a type of that name exists.
void psiSeedPartnerTypes(Database& db);

}  // namespace orlu::db
