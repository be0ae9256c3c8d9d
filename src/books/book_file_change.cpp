#include "books/book_file_change.h"

#include "books/book_lock.h"
#include "books/current_book.h"
#include "platform/private_files.h"

namespace orlu::books {

namespace fs = std::filesystem;

namespace {

void remove_side_file(const fs::path& side) {
  std::error_code ignored;
  fs::remove(side, ignored);
  fs::remove(fs::path(side.string() + ".tmp"), ignored);
}

}  // namespace

fs::path side_file_path(const fs::path& stored) { return fs::path(stored.string() + ".next"); }

Status replace_book_file(const fs::path& data_dir, std::int64_t id, const PsiTenantMeta& next) {
  kill_point("side-written");
  auto cfg = psiLoadConfig(data_dir);
  if (!cfg) return std::unexpected(cfg.error());
  const PsiTenantMeta* entry = cfg->find(id);
  if (entry == nullptr) return fail("账套不存在");
  const fs::path stored = book_file_path(data_dir, *entry);
  const fs::path side = side_file_path(stored);

  PsiTenantMeta target = next;
  target.id = id;
  target.pending = nullptr;
  const Json intent{{"side_file", side.filename().string()}, {"entry", Json(target)}};
  auto saved = psiUpdateEntry(data_dir, id, [&](PsiTenantMeta& now) -> Status {
    if (fail_point("intent-save")) return fail("保存配置失败: 磁盘写入失败");
    now.pending = intent;
    return {};
  });
  if (!saved) {
    remove_side_file(side);
    return std::unexpected(saved.error());
  }
  kill_point("intent-saved");

  if (auto replaced = platform::replace_file(side, stored); !replaced) {
    auto undone = psiUpdateEntry(data_dir, id, [](PsiTenantMeta& now) -> Status {
      if (fail_point("intent-undo")) return fail("保存配置失败: 磁盘写入失败");
      now.pending = nullptr;
      return {};
    });
    // While the registry still records the intent, the side file is what
    // the next opening puts in place: it stays.
    if (undone) remove_side_file(side);
    return fail("替换文件失败: " + replaced.error().message);
  }
  remove_journal_files(stored);
  kill_point("file-replaced");

  // When this save fails the intent stays recorded with the new file in
  // place: the next opening finishes the change.
  (void)psiUpdateEntry(data_dir, id, [&](PsiTenantMeta& now) -> Status {
    now = target;
    return {};
  });
  kill_point("entry-saved");
  return {};
}

bool book_file_change_pending(const fs::path& data_dir, std::int64_t id) {
  auto cfg = psiLoadConfig(data_dir);
  if (!cfg) return false;
  const PsiTenantMeta* entry = cfg->find(id);
  return entry != nullptr && !entry->pending.is_null();
}

PsiTenantMeta entry_after_change(const PsiTenantMeta& entry) {
  if (entry.pending.is_null()) return entry;
  try {
    PsiTenantMeta target = entry.pending.at("entry").get<PsiTenantMeta>();
    target.id = entry.id;
    target.pending = nullptr;
    return target;
  } catch (const std::exception&) {
    return entry;
  }
}

Status finish_book_file_change(const fs::path& data_dir, std::int64_t id) {
  auto held = psiLockConfig(data_dir);
  if (!held) return std::unexpected(held.error());
  auto cfg = psiLoadConfig(data_dir);
  if (!cfg) return std::unexpected(cfg.error());
  PsiTenantMeta* entry = cfg->find(id);
  if (entry == nullptr) return {};
  const fs::path stored = book_file_path(data_dir, *entry);
  // This process seals its open book back into the side file until the
  // change can be finished: it is finished once the book is closed.
  if (open_book_seals_into(side_file_path(stored))) return {};
  if (entry->pending.is_null()) {
    remove_side_file(side_file_path(stored));
    return {};
  }
  const Json pending = entry->pending;
  PsiTenantMeta target;
  try {
    target = pending.at("entry").get<PsiTenantMeta>();
  } catch (const std::exception& e) {
    return fail(std::string("账套变更记录损坏: ") + e.what());
  }
  fs::path side = psiTenantsDir(data_dir) / pending.value("side_file", std::string());
  std::error_code ec;
  // A side file still there was not yet renamed: it is complete, since the
  // intent is saved only after it was flushed.
  if (side.filename() == side_file_path(stored).filename() && fs::exists(side, ec)) {
    if (auto replaced = platform::replace_file(side, stored); !replaced) {
      return fail("替换文件失败: " + replaced.error().message);
    }
    remove_journal_files(stored);
  }
  target.id = id;
  target.pending = nullptr;
  *entry = target;
  if (auto saved = psiSaveConfig(data_dir, *cfg); !saved) return fail("保存配置失败: " + saved.error().message);
  return {};
}

}  // namespace orlu::books
