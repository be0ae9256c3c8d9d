#pragma once
// Tables of the point of sale (cashier shifts and their cash log) and of the
// membership programme. Both run on every opening of a book; the membership
// one also at creation and before each membership operation. Every statement
// runs by itself and its failure is ignored.
#include <string>

#include "db/database.h"

namespace orlu::pos {

// Creates `pos_shift` and `pos_cash_log` with their two indexes.
void psiPosShiftMigrate(db::Database& db);

// Creates the member, level and setting tables, the wallet movement caches,
// `sales_order`.`member_id`, and seeds the default levels when there is none.
void psiVipMigrate(db::Database& db);

// The statements of both, as one text: it changes whenever what they do changes.
std::string pos_migrations_text();

// Seeds the default levels when there is none (the last step of psiVipMigrate).
void psiVipSeedLevels(db::Database& db);

}  // namespace orlu::pos
