#pragma once
// The first rows of a new digital book: its product categories and the
// compatibility rules with their value pairs.
#include "base/error.h"
#include "db/queryer.h"

namespace orlu::industry::digital {

// Replaces the book's categories by the 19 digital ones (failures ignored),
// then writes the three rules, each followed by its pairs. A rule that cannot
// be written ends the seeding with the database's error; a pair that cannot
// be written is skipped.
[[nodiscard]] Status seed_book(db::Queryer& db);

}  // namespace orlu::industry::digital
