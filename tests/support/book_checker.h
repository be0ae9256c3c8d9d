#pragma once
// Checks that a book is whole, as after a crash or any hostile input: the
// database passes SQLite's own check, every product's stock per warehouse is
// the sum of its journal, every approved order has one journal row per
// stock-tracked line and no draft has any, no journal row belongs to a
// document that is gone, and every document the caller was told was saved is
// there (or gone, when its deletion was acknowledged).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "db/queryer.h"

namespace orlu::testing {

// A document an operation acknowledged: its header table ("purchase_order",
// "sales_order", "stock_adjust", "stock_transfer", "payment_record"), its id,
// and what the book must show of it (approved or draft: orders only).
struct AcknowledgedDocument {
  std::string table;
  std::int64_t id = 0;
  enum class State { kPresent, kApproved, kDraft, kDeleted } state = State::kPresent;
};

// Every fault found, in words; empty when the book is whole.
std::vector<std::string> book_faults(db::Queryer& book, const std::vector<AcknowledgedDocument>& acknowledged = {});
// The same for a closed plain book file, opened read-only.
std::vector<std::string> book_file_faults(const std::filesystem::path& file,
                                          const std::vector<AcknowledgedDocument>& acknowledged = {});
// The faults one to a line, for a test's failure message.
std::string faults_text(const std::vector<std::string>& faults);

}  // namespace orlu::testing
