/*
 * Returns the existing trial book, or else creates one, opens it and fills it with sample data.
 * Looking for the trial book and creating it both happen while the config lock is held. Opening
 * the book and generating data happen after the lock goes out of scope. A failure to generate data
 * still returns the book, with the reason carried in the result for demo_book_summary to show.
 */
#include "core/sample_data/demo_book.h"

#include "books/book_lifecycle.h"
#include "core/sample_data/sample_data.h"

namespace orlu::core {

Result<DemoBook> create_demo_tenant(const std::filesystem::path& data_dir) {
  // This placeholder failure is always replaced by create_book before it is read, because the
  // existing-book path returns inside the block.
  Result<books::PsiTenantMeta> entry = fail("");
  {
    // One demo book, also when two processes ask at once.
    auto held = books::psiLockConfig(data_dir);
    if (!held) return std::unexpected(held.error());
    auto cfg = books::psiLoadConfig(data_dir);
    if (!cfg) return std::unexpected(cfg.error());
    for (const auto& existing : cfg->tenants) {
      // The first trial book found is returned as already existing, and it is neither opened nor
      // filled.
      if (existing.is_trial) return DemoBook{existing, true};
    }
    entry = books::create_book(data_dir, {kDemoBookName, "", true});
  }
  if (!entry) return std::unexpected(entry.error());
  // If opening fails, the book just created stays in the config, but the caller receives an error.
  if (auto opened = books::open_book(data_dir, entry->id, ""); !opened) {
    return fail(ErrorKind::refused, "账套创建成功但打开失败: " + books::opening_failure_text(opened.error()));
  }
  auto generated = generate_test_data(false);
  if (generated) return DemoBook{std::move(*entry)};
  // The reason as the failure's own answer tells it.
  return DemoBook{std::move(*entry), false, user_text(generated.error())};
}

std::string demo_book_summary(const DemoBook& demo) {
  // An existing book takes precedence, because such a result never carries a sample failure.
  if (demo.existed) return "试用账套已存在";
  if (!demo.sample_failure.empty()) return "试用账套已创建（测试数据生成失败: " + demo.sample_failure + "）";
  return "试用账套已创建，包含示例数据";
}

books::PsiTenantMeta demo_book_entry(const DemoBook& demo) { return demo.entry; }

}  // namespace orlu::core
