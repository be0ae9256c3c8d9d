#include "core/sample_data/demo_book.h"

#include "books/book_lifecycle.h"
#include "books/tenant_registry.h"
#include "core/sample_data/sample_data.h"

namespace orlu::core {

PsiResult PsiCreateDemoTenant(const std::filesystem::path& data_dir) {
  Result<books::PsiTenantMeta> entry = fail("");
  {
    // One demo book, also when two processes ask at once.
    auto held = books::psiLockConfig(data_dir);
    if (!held) return PsiResult::failure(held.error());
    auto cfg = books::psiLoadConfig(data_dir);
    if (!cfg) return PsiResult::failure(cfg.error());
    for (const auto& existing : cfg->tenants) {
      if (existing.is_trial) return PsiResult::ok("试用账套已存在", Json(existing));
    }
    entry = books::create_book(data_dir, {kDemoBookName, "", true});
  }
  if (!entry) return PsiResult::failure(entry.error());
  if (auto opened = books::PsiOpenTenant(data_dir, entry->id, ""); !opened.success) {
    return PsiResult::failure("账套创建成功但打开失败: " + opened.message);
  }
  PsiResult generated = PsiGenerateTestData(false);
  if (!generated.success) {
    return PsiResult::ok("试用账套已创建（测试数据生成失败: " + generated.message + "）", Json(*entry));
  }
  return PsiResult::ok("试用账套已创建，包含示例数据", Json(*entry));
}

}  // namespace orlu::core
