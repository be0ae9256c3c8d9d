#pragma once
// The dispatch of the module's actions by their exact names, and the
// parameters several of them share.
#include <cstdint>
#include <string>

#include "db/database.h"
#include "industry/action_params.h"
#include "industry/plugin.h"

namespace orlu::industry::commission {

// The parameters of the actions that name one row.
struct IdParams {
  std::int64_t id = 0;
};
ORLU_ACTION_PARAMS(IdParams, id)

// Runs one action of the module; any other name answers "功能开发中: " and the name.
Result<ActionOutcome> handle_action(db::Database& db, const std::string& action, const std::string& params);

}  // namespace orlu::industry::commission
