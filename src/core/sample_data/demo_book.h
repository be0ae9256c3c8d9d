#pragma once
// The demo book: one book named "试用账套", marked `is_trial`, made once,
// opened and filled with the sample data.
#include <filesystem>
#include <string>

#include "base/error.h"
#include "books/tenant_registry.h"

namespace orlu::core {

inline constexpr const char* kDemoBookName = "试用账套";

// The demo book's entry and how the request went.
struct DemoBook {
  books::PsiTenantMeta entry;
  bool existed = false;        // made earlier: nothing was created or opened
  std::string sample_failure;  // why the sample could not be written, "" when it was
};

// Makes, opens and fills the demo book, or finds the one made earlier. When
// the sample cannot be written the book still exists and is open, and the
// reason is told. Failures: the registry's reading, "创建数据库失败: <reason>"
// (the registry's lock, the book's file or its schema), "保存配置失败: <reason>",
// and "账套创建成功但打开失败: <reason>".
[[nodiscard]] Result<DemoBook> create_demo_tenant(const std::filesystem::path& data_dir);

// How the interface tells the outcome: "试用账套已存在", "试用账套已创建，包含示例数据"
// or "试用账套已创建（测试数据生成失败: <reason>）".
std::string demo_book_summary(const DemoBook& demo);
// The book's entry in the registry, the data of that answer.
books::PsiTenantMeta demo_book_entry(const DemoBook& demo);

}  // namespace orlu::core
