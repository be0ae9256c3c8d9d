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

PsiResult PsiSyncMasterData() {
  std::lock_guard lock(sync_mutex());
  std::string token = cloud::loadSessionLocal();
  if (token.empty()) return PsiResult::ok("未登录云端，跳过同步", {{"logged_in", false}});
  // The database and its industry are read together, so that one book's
  // rows never go up under another book's industry.
  books::BookContext book = books::current_book_context();
  if (!book.db) return PsiResult::failure(books::kNoBookOpen);
  db::Database& db = *book.db;

  db::ensureMasterMap(db);
  Result<int> pushed = pushLocalMaster(db, book.industry, token);
  const PullRequest pull{token, book.industry};
  int pulled = pullMasterMapped(db, pull);
  pos::psiVipMigrate(db);
  Result<int> vip_pushed = pushVipMaster(db, token);
  pulled += pullVipMapped(db, pull);

  int pushed_count = (pushed ? *pushed : 0) + (vip_pushed ? *vip_pushed : 0);
  Json data = {{"logged_in", true}, {"pushed", pushed_count}, {"pulled", pulled}};
  if (!pushed) {
    PsiResult r = PsiResult::failure(fmt::format("商品档案上行失败（{}），下行 {} 条", pushed.error().message, pulled));
    r.data = std::move(data);
    return r;
  }
  return PsiResult::ok(fmt::format("商品档案同步完成（上行 {}，下行 {}）", pushed_count, pulled), std::move(data));
}

}  // namespace orlu::sync
