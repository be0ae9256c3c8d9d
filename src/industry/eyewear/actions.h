#pragma once
// The eyewear module's actions, found by their exact names.
#include <functional>
#include <map>
#include <string>

#include "db/database.h"
#include "industry/action_answer.h"
#include "industry/plugin.h"

namespace orlu::industry::eyewear {

// The entry of one action: the open book and the parameter text as the
// framework passed it, read into the action's record by the entry.
using Action = ActionEntry;

// Every action by its name; names match exactly, letter case and all.
const std::map<std::string, Action, std::less<>>& action_table();

// Runs the action of that name with the parameter text unchanged; any other
// name answers "未知方法: " followed by the name as sent, without data.
Result<ActionOutcome> handle_action(db::Database& db, const std::string& action, const std::string& params);

}  // namespace orlu::industry::eyewear
