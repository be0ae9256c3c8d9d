#include "sync/master_sync.h"

#include <fmt/format.h>

#include <mutex>

#include "books/current_book.h"
#include "cloud/session.h"
#include "db/master_map.h"
#include "pos/pos_migrations.h"
#include "sync/master_pull.h"
#include "sync/master_push.h"
#include "sync/vip_sync.h"

namespace orlu::sync {

namespace {

// The root view, the automatic task, the manual pull and the marketplace may
// all start one; two at once would push the same rows twice and pair one
// cloud row with two new local rows.
std::mutex& sync_mutex() {
  static std::mutex mu;
  return mu;
}

}  // namespace

void to_json(Json& j, const MasterSyncOutcome& o) {
  j = Json{{"logged_in", o.logged_in}};
  if (!o.logged_in) return;
  j["pushed"] = o.pushed;
  j["pulled"] = o.pulled;
}

Result<MasterSyncOutcome> sync_master_data() {
  std::lock_guard lock(sync_mutex());
  std::string token = cloud::loadSessionLocal();
  if (token.empty()) return MasterSyncOutcome{};
  // The database and its industry are read together, so that one book's
  // rows never go up under another book's industry.
  books::BookContext book = books::current_book_context();
  if (!book.db) return fail(books::kNoBookOpen);
  db::Database& db = *book.db;

  db::ensureMasterMap(db);
  Result<int> pushed = pushLocalMaster(db, book.industry, token);
  const PullRequest pull{token, book.industry};
  int pulled = pullMasterMapped(db, pull);
  pos::psiVipMigrate(db);
  Result<int> vip_pushed = pushVipMaster(db, token);
  pulled += pullVipMapped(db, pull);

  MasterSyncOutcome done;
  done.logged_in = true;
  done.pushed = (pushed ? *pushed : 0) + (vip_pushed ? *vip_pushed : 0);
  done.pulled = pulled;
  if (!pushed) done.push_failure = pushed.error();
  return done;
}

std::optional<std::string> master_sync_failure(const Result<MasterSyncOutcome>& synced) {
  if (!synced) return user_text(synced.error());
  if (!synced->push_failure) return std::nullopt;
  return fmt::format("商品档案上行失败（{}），下行 {} 条", synced->push_failure->message, synced->pulled);
}

}  // namespace orlu::sync
