#pragma once
// The batch/expiry module's actions behind the batch screens.
#include <string>
#include <vector>

#include "db/database.h"
#include "industry/plugin.h"

namespace orlu::industry::batchexp {

// Runs one action by its exact name; an unknown name answers "未知方法: "
// followed by the name.
Result<ActionOutcome> handle_action(db::Database& db, const std::string& action, const std::string& params);
// The names handle_action runs, sorted.
std::vector<std::string> action_names();

}  // namespace orlu::industry::batchexp
