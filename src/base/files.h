#pragma once
// Whole-file reading and writing for the program's own files.
#include <filesystem>
#include <string>
#include <string_view>

#include "base/error.h"

namespace orlu {

// The whole content of a file.
[[nodiscard]] Result<std::string> read_file(const std::filesystem::path& path);

// Creates a folder and its missing parents; new folders get permission bits 0755.
[[nodiscard]] Status make_dirs(const std::filesystem::path& path);

// Writes a file whole with permission bits 0644. The bytes go to a temporary
// file beside the target, which then replaces it, so that a reader never
// sees half a file and a failed write leaves the old content in place.
[[nodiscard]] Status write_file(const std::filesystem::path& path, std::string_view bytes);

// "<what> <path>: <reason>", the text of a file-system failure.
std::string fs_error_text(std::string_view what, const std::filesystem::path& path, const std::error_code& ec);

}  // namespace orlu
