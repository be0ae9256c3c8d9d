/*
 * Finds the data folder at start-up and moves the "psi" area to a folder the user picks.
 * startup_data_dir tries the recorded folder, then the legacy settings file, then the
 * configuration folder, and records its answer through savePsiConfig. A move takes two calls in
 * order: prepare_data_dir_target checks and creates the new folder. Then move_psi_area renames
 * "psi" there, or falls back to copyDirRecursive and removal of the old tree.
 */
#include "base/data_dir.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/app_config.h"
#include "base/config_dir.h"
#include "base/files.h"
#include "base/json.h"

namespace orlu {

namespace fs = std::filesystem;

namespace {

// "dataDir" of the legacy settings file "config.json", empty when none.
std::string legacy_settings_data_dir(const fs::path& config_dir) {
  auto text = read_file(config_dir / "config.json");
  if (!text) return {};
  // Parsed without exceptions: a broken file yields a discarded value, and the legacy setting is
  // treated as absent.
  Json j = Json::parse(*text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return {};
  auto it = j.find("dataDir");
  if (it == j.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

}  // namespace

fs::path startup_data_dir() {
  fs::path config_dir = psiConfigDir();
  std::error_code ec;
  if (auto cfg = read_psi_config(config_dir / "psi_config.json");
      cfg && !cfg->dataDir.empty() && fs::exists(cfg->dataDir, ec)) {
    return cfg->dataDir;
  }
  if (auto legacy = legacy_settings_data_dir(config_dir); !legacy.empty()) {
    savePsiConfig(legacy);
    return legacy;
  }
  (void)make_dirs(config_dir);
  savePsiConfig(config_dir);
  return config_dir;
}

fs::path clean_path(const fs::path& p) {
  if (p.empty()) return ".";
  fs::path out = p.lexically_normal();
  std::string s = out.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s.empty() ? fs::path(".") : fs::path(s);
}

Result<fs::path> prepare_data_dir_target(const fs::path& current, const fs::path& chosen) {
  fs::path picked = clean_path(chosen);
  fs::path target = picked.filename() == "ORLU" ? picked : picked / "ORLU";
  fs::path here = clean_path(current);
  if (target == here) return fail("所选位置与当前数据目录相同");
  // A target outside the current folder is reached by climbing with "..": current
  // "/home/u/.config/ORLU" and target "/mnt/d/ORLU" give "../../../mnt/d/ORLU". A target inside,
  // such as ".../ORLU/x/ORLU", gives "x/ORLU" and is refused. An empty result, when no relative
  // path exists, lets the target pass.
  fs::path rel = target.lexically_relative(here);
  if (!rel.empty()) {
    std::string r = rel.string();
    bool outside = r == ".." || r.starts_with("../") || r.starts_with("..\\");
    if (!outside) return fail("不能迁移到当前数据目录内部");
  }
  std::error_code ec;
  if (fs::exists(target / "psi", ec)) return fail("目标位置已存在 psi 数据文件夹，请选择其他目录");
  if (auto made = make_dirs(target); !made) return fail("创建目标目录失败: " + made.error().message);
  return target;
}

void rename_path(const fs::path& from, const fs::path& to, std::error_code& ec) { fs::rename(from, to, ec); }

Status move_psi_area(const fs::path& current, const fs::path& target, const RenameFunction& rename) {
  fs::path from = current / "psi";
  fs::path to = target / "psi";
  std::error_code ec;
  if (!fs::exists(from, ec)) return {};
  // The rename is supplied by the caller; when it fails, for example across devices, the tree is
  // copied instead.
  rename(from, to, ec);
  if (!ec) return {};
  if (auto copied = copyDirRecursive(from, to); !copied) {
    fs::remove_all(to, ec);
    return fail("复制数据失败: " + copied.error().message);
  }
  // A failure to remove the old tree after a complete copy is ignored, and the move still
  // succeeds.
  fs::remove_all(from, ec);
  return {};
}

Status copyDirRecursive(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  // symlink_status does not follow links, so a link to a folder is not descended into; copy_file
  // below follows a link and copies the content of its target.
  auto st = fs::symlink_status(from, ec);
  if (ec) return fail(fs_error_text("stat", from, ec));
  if (!fs::is_directory(st)) {
    // A file, or a link whose target must be a file: its content is copied.
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) return fail(fs_error_text("copy", from, ec));
    // The permission bits are read through links with status, so a copied link target keeps the
    // target's bits.
    fs::permissions(to, fs::status(from, ec).permissions(), fs::perm_options::replace, ec);
    if (ec) return fail(fs_error_text("chmod", to, ec));
    return {};
  }
  fs::create_directories(to, ec);
  if (ec) return fail(fs_error_text("mkdir", to, ec));
  fs::permissions(to, st.permissions(), fs::perm_options::replace, ec);
  if (ec) return fail(fs_error_text("chmod", to, ec));
  std::vector<fs::path> names;
  // Names are gathered first and the iterator is released before recursing, so only one folder
  // handle per level is open at a time.
  for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename());
  }
  if (ec) return fail(fs_error_text("open", from, ec));
  // The names are sorted by their raw bytes, so the copy order, and so the first failure reported,
  // is the same on every run.
  std::ranges::sort(names, [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });
  for (const auto& name : names) ORLU_RETURN_IF_ERROR(copyDirRecursive(from / name, to / name));
  return {};
}

}  // namespace orlu
