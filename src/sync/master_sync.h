#pragma once
// One master-data synchronisation of the open book with the signed-in cloud
// account: push, pull, then the membership push and pull.
#include <optional>
#include <string>

#include "base/error.h"
#include "base/json.h"

namespace orlu::sync {

// What one synchronisation did: nothing when not signed in; else how many
// rows went up and came down, and the push's failure (the pull runs anyway).
struct MasterSyncOutcome {
  bool logged_in = false;
  int pushed = 0;
  int pulled = 0;
  std::optional<Error> push_failure;
};
// {logged_in: false}, or {logged_in: true, pushed, pulled}.
void to_json(Json& j, const MasterSyncOutcome& o);

// Not signed in: nothing is done. No open book: its failure. Otherwise the
// push and the pull both run. Synchronisations of the process run one at a
// time: a second caller waits for the running one and then runs its own.
[[nodiscard]] Result<MasterSyncOutcome> sync_master_data();
// The text of a failed synchronisation: the error's text, or for a failed
// push "商品档案上行失败（" + the push's message + "），下行 " + the rows
// pulled + " 条"; none when it succeeded.
std::optional<std::string> master_sync_failure(const Result<MasterSyncOutcome>& synced);

}  // namespace orlu::sync
