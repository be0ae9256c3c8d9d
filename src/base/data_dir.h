#pragma once
// The data folder: where the account-book area "psi" lives. By default it is
// the configuration folder; the user can move the area elsewhere.
#include <filesystem>
#include <functional>
#include <system_error>

#include "base/error.h"

namespace orlu {

// The data folder at start-up: the recorded "dataDir" when that folder
// exists; else the legacy "config.json" "dataDir" (recorded now); else the
// configuration folder (created and recorded).
std::filesystem::path startup_data_dir();

// Lexical cleaning: "." and ".." resolved, repeated and trailing separators dropped.
std::filesystem::path clean_path(const std::filesystem::path& p);

// The new data folder for a folder the user chose: the chosen folder, or
// "ORLU" in it unless it is itself named "ORLU". Refuses the current folder,
// a folder inside it and a folder that already holds "psi"; creates the new
// folder. Failures carry the user-facing text.
[[nodiscard]] Result<std::filesystem::path> prepare_data_dir_target(const std::filesystem::path& current,
                                                                    const std::filesystem::path& chosen);

// Moves "psi" from the current data folder into the new one: renamed when
// possible, else copied and the old tree removed. A failed copy removes what
// was copied and answers "复制数据失败: " and the reason.
using RenameFunction =
    std::function<void(const std::filesystem::path&, const std::filesystem::path&, std::error_code&)>;
void rename_path(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& ec);
[[nodiscard]] Status move_psi_area(const std::filesystem::path& current, const std::filesystem::path& target,
                                   const RenameFunction& rename = rename_path);

// Copies the tree `from` into `to` in lexical order, keeping permission bits;
// the first failure stops the copy and is the answer.
[[nodiscard]] Status copyDirRecursive(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace orlu
