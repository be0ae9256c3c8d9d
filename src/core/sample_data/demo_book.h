#pragma once
// The demo book: one book named "试用账套", marked `is_trial`, made once,
// opened and filled with the sample data.
#include <filesystem>

#include "base/psi_result.h"

namespace orlu::core {

inline constexpr const char* kDemoBookName = "试用账套";

// Answers "试用账套已创建，包含示例数据" with data = the new entry, or success
// "试用账套已存在" with the existing demo book's entry (nothing created or
// opened). When the sample cannot be written the book still exists and is
// open: success "试用账套已创建（测试数据生成失败: <reason>）". Failures: the
// registry's reading, "创建数据库失败: %v", "保存配置失败: %v", and
// "账套创建成功但打开失败: <reason>".
PsiResult PsiCreateDemoTenant(const std::filesystem::path& data_dir);

}  // namespace orlu::core
