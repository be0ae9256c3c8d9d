/*
 * Moves files between the browser page and this serve through a per-process folder under the data
 * folder, created only with the first transfer. Each upload or download is an entry under its own
 * random id, kept until it is taken, removed or expires; a sweeper thread removes expired ready
 * entries. A record file shared by every serve lists the serves' folders, so a later serve removes
 * what a dead one left. ServeCall marks the call running on a thread, and BrowserDialogs answers
 * the file choosers of that call from the page's answer, or asks the page and fails with
 * kAskingThePage. open must precede any placement, and the sweeper runs until destruction.
 */
#include "app/serve_files.h"

#include <fnmatch.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <ranges>
#include <string_view>
#include <system_error>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/data_dir.h"
#include "base/files.h"
#include "base/hex.h"
#include "base/text.h"
#include "books/tenant_registry.h"

namespace orlu {

namespace fs = std::filesystem;

namespace {

// Folder names start with this and the process id, which is_dead_process_file reads to tell a dead
// serve's folder from a living one's.
constexpr std::string_view kServePrefix = "serve_";
// What a chooser answers while the page is asked for it; the transport
// answers the chooser instead, so the text is never shown.
constexpr const char* kAskingThePage = "等待浏览器中的选择";
// Answered when any chosen upload id is unknown, is a download, or is not ready (already taken or
// still being written).
constexpr const char* kUploadsGone = "所选文件已失效，请重新选择";
// The longest folder path the page may type, in bytes.
constexpr std::size_t kLongestTypedPath = 4000;

// The innermost ServeCall on this thread; each ServeCall keeps the one it replaced and restores
// it, so calls nest.
thread_local ServeCall* t_call = nullptr;

// 32 hexadecimal digits.
std::string random_id() { return random_hex(16); }

// Both write and search permission are needed to create entries in the folder.
bool writable_folder(const fs::path& path) { return ::access(path.c_str(), W_OK | X_OK) == 0; }

// Errors are ignored: removal is best effort.
void remove_tree(const fs::path& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

// The record of the serves' folders: their paths, as one JSON array. One
// that cannot be read lists none.
std::vector<fs::path> read_serve_record(const fs::path& record) {
  std::vector<fs::path> folders;
  auto text = read_file(record);
  if (!text) return folders;
  // Parsing without exceptions: unreadable text becomes a discarded value, which is not an array,
  // so it lists none.
  const Json j = Json::parse(*text, nullptr, false);
  if (!j.is_array()) return folders;
  for (const auto& folder : j) {
    // Elements that are not strings are skipped.
    if (folder.is_string()) folders.emplace_back(folder.get<std::string>());
  }
  return folders;
}

// Changes the record under its lock between processes; written only when changed.
Status update_serve_record(const fs::path& record, const std::function<void(std::vector<fs::path>&)>& change) {
  // The lock spans reading, changing and writing, so two serves changing the record at once cannot
  // lose each other's change.
  auto lock = FileUpdateLock::take(record);
  if (!lock) return std::unexpected(lock.error());
  std::vector<fs::path> folders = read_serve_record(record);
  // Kept to compare with, so an unchanged record is not rewritten.
  const std::vector<fs::path> before = folders;
  change(folders);
  if (folders == before) return {};
  Json j = Json::array();
  for (const auto& folder : folders) j.push_back(folder.string());
  return write_file(record, to_text(j));
}

// Whether `folder` is one a serve makes: "<…>/serve-files/serve_<process id>_<id>".
bool serve_folder_shape(const fs::path& folder) {
  // "/d/serve-files/serve_123_ab" fits; a relative path or one in another folder does not, and
  // open drops such entries from the record.
  return folder.is_absolute() && folder.parent_path().filename() == kServeFilesFolder &&
         folder.filename().string().starts_with(kServePrefix);
}

// The patterns of a filter: "*.jpg;*.png" → "*.jpg", "*.png".
std::vector<std::string> filter_patterns(const platform::FileFilter& filter) {
  std::vector<std::string> patterns;
  // Split at ';', each piece trimmed, empty pieces dropped: "*.jpg; ;*.png" gives two patterns.
  for (const auto piece : std::views::split(std::string_view(filter.pattern), ';')) {
    std::string pattern = trim_space(std::string_view(piece.begin(), piece.end()));
    if (!pattern.empty()) patterns.push_back(std::move(pattern));
  }
  return patterns;
}

// A filter's name without the patterns it may show: "图片文件 (*.jpg;*.png)" → "图片文件".
std::string filter_kind(std::string_view name) {
  // Cut at an ASCII and then at a full-width parenthesis, so the name ends at whichever comes
  // first.
  for (std::string_view open : {"(", "（"}) {
    if (auto at = name.find(open); at != std::string_view::npos) name = name.substr(0, at);
  }
  return trim_space(name);
}

}  // namespace

// Aborts when the system gives no random bytes; an interrupted read is retried. 16 bytes give 32
// hexadecimal digits.
std::string random_hex(std::size_t bytes) {
  std::vector<std::uint8_t> out(bytes);
  for (std::size_t got = 0; got < out.size();) {
    const ssize_t n = ::getrandom(out.data() + got, out.size() - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) std::abort();
    got += static_cast<std::size_t>(n);
  }
  return hex_encode(out);
}

Json page_chooser_json(const PageChooser& chooser) {
  Json filters = Json::array();
  for (const auto& f : chooser.options.filters) filters.push_back({{"name", f.display_name}, {"pattern", f.pattern}});
  Json out{{"kind", chooser.kind},
           {"multiple", chooser.multiple},
           {"title", chooser.options.title},
           {"default_name", chooser.options.default_filename},
           {"filters", std::move(filters)}};
  // Only a refused answer carries "error" and "value", so the page can show the refusal beside the
  // text that was typed.
  if (!chooser.refusal.empty()) {
    out["error"] = chooser.refusal;
    out["value"] = chooser.typed;
  }
  return out;
}

// Exactly one key is accepted: {"cancelled":true}, {"uploads":[1 to 64 strings]} or
// {"path":string}. {"cancelled":false}, an empty upload list or {"path":"/x","cancelled":true} all
// give nullopt.
std::optional<PageAnswer> read_page_answer(std::string_view text) {
  Json j = Json::parse(text, nullptr, false);
  if (!j.is_object() || j.size() != 1) return std::nullopt;
  PageAnswer answer;
  if (auto it = j.find("cancelled"); it != j.end()) {
    if (*it != true) return std::nullopt;
    answer.cancelled = true;
  } else if (auto ids = j.find("uploads"); ids != j.end()) {
    if (!ids->is_array() || ids->empty() || ids->size() > 64) return std::nullopt;
    for (const auto& id : *ids) {
      if (!id.is_string()) return std::nullopt;
      answer.uploads.push_back(id.get<std::string>());
    }
  } else if (auto path = j.find("path"); path != j.end()) {
    if (!path->is_string()) return std::nullopt;
    answer.path = path->get<std::string>();
  } else {
    return std::nullopt;
  }
  return answer;
}

// An empty answer means the folder is accepted; anything else is the text shown to the page.
std::string typed_folder_refusal(const std::string& typed) {
  if (trim_space(typed).empty()) return "请输入文件夹路径";
  if (typed.size() > kLongestTypedPath) return "路径过长";
  if (std::ranges::any_of(typed, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; })) {
    return "路径含有无效字符";
  }
  const fs::path path(typed);
  if (!path.is_absolute()) return "请输入完整的绝对路径（以 / 开头）";
  // Checked in its cleaned form, so the folder tested is the one the path names.
  const fs::path clean = clean_path(path);
  // Missing, or under a file: not there (an ancestor tells which).
  const auto missing = [](const std::error_code& ec) {
    return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
  };
  std::error_code ec;
  const fs::file_status there = fs::status(clean, ec);
  // Any failure besides "missing" is reported as lacking permission.
  if (ec && !missing(ec)) return "无法访问该路径（没有权限）";
  if (fs::exists(there)) {
    if (!fs::is_directory(there)) return "该路径已存在，但不是文件夹";
    if (!writable_folder(clean)) return "没有写入该文件夹的权限";
    return {};
  }
  // A missing folder is created in its nearest existing ancestor.
  for (fs::path up = clean.parent_path();; up = up.parent_path()) {
    const fs::file_status st = fs::status(up, ec);
    if (ec && !missing(ec)) return fmt::format("无法访问 {}（没有权限）", up.string());
    if (fs::exists(st)) {
      if (!fs::is_directory(st)) return fmt::format("{} 不是文件夹，无法在其中创建文件夹", up.string());
      if (!writable_folder(up)) return fmt::format("没有在 {} 中创建文件夹的权限", up.string());
      return {};
    }
    // The root is its own parent, so the walk stops there when even the root is not found.
    if (up == up.parent_path()) return "该路径无法创建";
  }
}

// Empty when every name matches a pattern of some filter, or when the filters give no pattern at
// all. Otherwise, e.g. filter "图片文件 (*.jpg;*.png)" and name "a.txt" give "只能选择图片文件（*.jpg, *.png）".
std::string chosen_kind_refusal(const std::vector<std::string>& names,
                                const std::vector<platform::FileFilter>& filters) {
  std::vector<std::string> patterns;
  std::vector<std::string> kinds;
  for (const auto& filter : filters) {
    const auto own = filter_patterns(filter);
    if (own.empty()) continue;
    patterns.insert(patterns.end(), own.begin(), own.end());
    const std::string kind = filter_kind(filter.display_name);
    // Each kind is named once, in the order of the filters; several are joined with "或".
    if (!kind.empty() && std::ranges::find(kinds, kind) == kinds.end()) kinds.push_back(kind);
  }
  if (patterns.empty()) return {};
  const auto taken = [&patterns](const std::string& name) {
    return std::ranges::any_of(
        patterns, [&name](const std::string& p) { return ::fnmatch(p.c_str(), name.c_str(), FNM_CASEFOLD) == 0; });
  };
  if (std::ranges::all_of(names, taken)) return {};
  const std::string kind = kinds.empty() ? std::string("以下类型的文件") : fmt::format("{}", fmt::join(kinds, "或"));
  return fmt::format("只能选择{}（{}）", kind, fmt::join(patterns, ", "));
}

std::string safe_transfer_name(std::string_view name) {
  // Only the last component is kept, whether the page sent '/' or '\' separators.
  if (auto slash = name.find_last_of("/\\"); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  std::string_view stem = name;
  std::string_view extension;
  // A leading dot does not start an extension, so ".profile" stays one stem; "a.b.csv" splits into
  // "a.b" and "csv".
  if (auto dot = name.rfind('.'); dot != std::string_view::npos && dot > 0) {
    stem = name.substr(0, dot);
    extension = name.substr(dot + 1);
  }
  std::string kept_stem = books::sanitizeFileName(stem);
  std::string kept_extension(cut_utf8(books::sanitizeFileName(extension), 16));
  // A stem that sanitises to nothing or only dots becomes "文件", so the name never is "." or "..".
  if (kept_stem.empty() || std::ranges::all_of(kept_stem, [](char c) { return c == '.'; })) kept_stem = "文件";
  return kept_extension.empty() ? kept_stem : kept_stem + "." + kept_extension;
}

// The sweeper is stopped and joined before the folder goes, so it never sweeps a removed tree.
ServeFiles::~ServeFiles() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (sweeper_.joinable()) sweeper_.join();
  if (folder_.empty()) return;
  remove_tree(folder_);
  // Only a folder that make_folder recorded is taken off the record.
  if (!made_) return;
  (void)update_serve_record(record_, [this](std::vector<fs::path>& folders) { std::erase(folders, folder_); });
}

Status ServeFiles::open(const fs::path& data_dir, const fs::path& record) {
  // A second open is refused; one ServeFiles serves one folder.
  if (!folder_.empty()) return fail("文件传输已开始");
  std::error_code ec;
  const fs::path root = clean_path(fs::absolute(data_dir, ec)) / kServeFilesFolder;
  // The data folder is made absolute, so the record holds absolute paths that serve_folder_shape
  // accepts.
  if (ec) return fail(fs_error_text("open", data_dir, ec));
  // What a serve that is gone (a crash, a kill) left behind: in the folders
  // the record names, wherever the data folder was then, and in this one.
  // The folders of serves still running stay (several may share a data
  // folder); a folder that could not be removed stays recorded.
  (void)update_serve_record(record, [](std::vector<fs::path>& folders) {
    std::erase_if(folders, [](const fs::path& folder) {
      if (!serve_folder_shape(folder)) return true;
      if (!is_dead_process_file(folder.filename().string(), kServePrefix)) return false;
      std::error_code failed;
      fs::remove_all(folder, failed);
      // A dead serve's folder stays recorded when it could not be removed, so a later serve tries
      // again.
      return !failed;
    });
  });
  // Folders in this data folder that the record lost are removed too; a missing root or a failed
  // read just ends the scan.
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (is_dead_process_file(name, kServePrefix)) remove_tree(it->path());
  }
  // Made with the first file: a serve that moves no file leaves nothing.
  folder_ = root / (prefix_with_process(kServePrefix) + random_id());
  record_ = record;
  // Started last, once folder_ and record_ are set.
  sweeper_ = std::thread([this] { sweeper(); });
  return {};
}

Status ServeFiles::make_folder() {
  // Under the lock, so calls placing their first files at once make the folder once.
  std::lock_guard lock(mu_);
  if (made_) return {};
  // Recorded first: however this serve ends, the next one finds the folder.
  auto recorded = update_serve_record(record_, [this](std::vector<fs::path>& folders) {
    if (std::ranges::find(folders, folder_) == folders.end()) folders.push_back(folder_);
  });
  // A folder that could not be recorded is not made, so none is left that no later serve would
  // find.
  if (!recorded) return fail("记录文件传输目录失败: " + recorded.error().message);
  std::error_code ec;
  for (const fs::path& dir : {folder_.parent_path(), folder_}) {
    fs::create_directories(dir, ec);
    if (ec) return fail(fs_error_text("mkdir", dir, ec));
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
  }
  made_ = true;
  return {};
}

// Each file gets its own random subfolder, so the page's names may repeat without clashing; the
// lock is taken only for the insertion.
Result<ServeFiles::Placed> ServeFiles::place(std::string_view name, bool download) {
  if (folder_.empty()) return fail("文件传输不可用");
  if (auto made = make_folder(); !made) return std::unexpected(made.error());
  const std::string id = random_id();
  const fs::path dir = folder_ / id;
  std::error_code ec;
  if (!fs::create_directory(dir, ec) || ec) return fail(fs_error_text("mkdir", dir, ec));
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
  Entry entry;
  entry.download = download;
  entry.name = safe_transfer_name(name);
  entry.path = dir / entry.name;
  Placed placed{id, entry.path};
  std::lock_guard lock(mu_);
  entries_.emplace(id, std::move(entry));
  return placed;
}

Result<ServeFiles::Placed> ServeFiles::place_download(std::string_view name) { return place(name, true); }
Result<ServeFiles::Placed> ServeFiles::place_upload(std::string_view name) { return place(name, false); }

bool ServeFiles::settle_download(const std::string& id) {
  std::unique_lock lock(mu_);
  auto it = entries_.find(id);
  if (it == entries_.end()) return false;
  std::error_code ec;
  // symlink_status does not follow links: a link written in place of the file does not count as a
  // ready download.
  if (it->second.download && fs::is_regular_file(fs::symlink_status(it->second.path, ec))) {
    it->second.state = State::kReady;
    it->second.expires = now_() + kept_;
    return true;
  }
  // Unlocked first: remove takes mu_ itself.
  lock.unlock();
  remove(id);
  return false;
}

void ServeFiles::finish_upload(const std::string& id) {
  std::lock_guard lock(mu_);
  auto it = entries_.find(id);
  // Unknown ids and downloads are ignored; the entry's time to live starts only when its writing
  // ends.
  if (it == entries_.end() || it->second.download) return;
  it->second.state = State::kReady;
  it->second.expires = now_() + kept_;
}

Result<std::vector<std::string>> ServeFiles::take_uploads(const std::vector<std::string>& ids) {
  std::lock_guard lock(mu_);
  std::vector<std::string> paths;
  for (const std::string& id : ids) {
    auto it = entries_.find(id);
    // All ids are checked before any is marked, so a failed take changes nothing. A repeated id is
    // returned twice.
    if (it == entries_.end() || it->second.download || it->second.state != State::kReady) return fail(kUploadsGone);
    paths.push_back(it->second.path.string());
  }
  // Taken entries are no longer ready: they cannot be taken again and the sweep leaves them alone.
  for (const std::string& id : ids) entries_.find(id)->second.state = State::kTaken;
  return paths;
}

std::optional<ServeFiles::Download> ServeFiles::download(const std::string& id) const {
  std::lock_guard lock(mu_);
  auto it = entries_.find(id);
  // Only settled downloads are handed out; placed but unsettled ones stay hidden.
  if (it == entries_.end() || !it->second.download || it->second.state != State::kReady) return std::nullopt;
  return Download{it->second.path, it->second.name};
}

void ServeFiles::remove(const std::string& id) {
  fs::path dir;
  {
    std::lock_guard lock(mu_);
    auto it = entries_.find(id);
    if (it == entries_.end()) return;
    dir = it->second.path.parent_path();
    entries_.erase(it);
  }
  // The tree is removed outside the lock, so disk work does not hold up other calls.
  remove_tree(dir);
}

void ServeFiles::sweep() {
  std::vector<fs::path> gone;
  {
    std::lock_guard lock(mu_);
    const auto now = now_();
    for (auto it = entries_.begin(); it != entries_.end();) {
      // Only ready entries expire; entries still being written or already taken wait for remove.
      if (it->second.state == State::kReady && it->second.expires <= now) {
        gone.push_back(it->second.path.parent_path());
        it = entries_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const auto& dir : gone) remove_tree(dir);
}

// Entries in every state are counted.
std::size_t ServeFiles::held() const {
  std::lock_guard lock(mu_);
  return entries_.size();
}

void ServeFiles::sweeper() {
  // A few looks per kept time: a file outlives its time by a quarter of it at most.
  const auto every = std::clamp<std::chrono::milliseconds>(kept_ / 4, std::chrono::milliseconds(10),
                                                           std::chrono::milliseconds(30'000));
  std::unique_lock lock(mu_);
  // The wait returns true only once stopping_ is set; each timeout runs a sweep with mu_ released,
  // as sweep takes it.
  while (!wake_.wait_for(lock, every, [this] { return stopping_; })) {
    lock.unlock();
    sweep();
    lock.lock();
  }
}

// A ServeCall must end on the thread that made it, in reverse order of construction, for t_call to
// be restored correctly.
ServeCall::ServeCall(ServeFiles& files, std::optional<PageAnswer> answer)
    : files_(files), answer_(std::move(answer)), outer_(t_call) {
  t_call = this;
}

ServeCall::~ServeCall() {
  t_call = outer_;
  // Uploads this call used and downloads still held end with the call; after take_download only
  // the kept one survives.
  for (const std::string& id : uploads_) files_.remove(id);
  for (const auto& placed : downloads_) files_.remove(placed.id);
}

ServeCall* ServeCall::current() { return t_call; }

// The answer serves one chooser: a second chooser in the same call finds none and asks the page.
std::optional<PageAnswer> ServeCall::take_answer() { return std::exchange(answer_, std::nullopt); }

std::optional<std::string> ServeCall::take_download() {
  std::optional<std::string> kept;
  for (const auto& placed : std::exchange(downloads_, {})) {
    // At most one download is kept, the first that settles and only while asked_ is unset; the
    // others are removed.
    if (!kept && !asked_ && files_.settle_download(placed.id)) {
      kept = placed.id;
    } else {
      files_.remove(placed.id);
    }
  }
  return kept;
}

std::optional<std::string> ServeCall::download_name(const fs::path& path) const {
  for (const auto& placed : downloads_) {
    // Only paths this call placed get a short name, so shown_saved_file shows the file name
    // instead of the transfer folder path.
    if (placed.path == path) return placed.path.filename().string();
  }
  return std::nullopt;
}

std::string shown_saved_file(const fs::path& path) {
  const ServeCall* call = ServeCall::current();
  if (call == nullptr) return path.string();
  return call->download_name(path).value_or(path.string());
}

Result<std::vector<std::string>> BrowserDialogs::chosen_files(const platform::DialogOptions& opts, bool multiple) {
  ServeCall* call = ServeCall::current();
  // Outside a serve call no page can answer, so the chooser answers as cancelled.
  if (call == nullptr) return std::vector<std::string>{};
  std::optional<PageAnswer> answer = call->take_answer();
  // An answer that neither cancels nor names uploads, such as a typed path, asks the page again.
  if (!answer || (!answer->cancelled && answer->uploads.empty())) {
    call->ask({"open", multiple, opts, {}, {}});
    return fail(kAskingThePage);
  }
  if (answer->cancelled) return std::vector<std::string>{};
  // The uploads are taken before the kind check, so a refused set cannot be offered again and the
  // page must upload anew.
  auto paths = call->files().take_uploads(answer->uploads);
  if (!paths) return std::unexpected(paths.error());
  call->used_uploads(answer->uploads);
  // A single-file chooser keeps the first path; every id given was still marked taken.
  if (!multiple) paths->resize(1);
  std::vector<std::string> names;
  for (const auto& path : *paths) names.push_back(fs::path(path).filename().string());
  if (std::string refusal = chosen_kind_refusal(names, opts.filters); !refusal.empty()) {
    call->ask({"open", multiple, opts, refusal, {}});
    return fail(refusal);
  }
  return paths;
}

Result<std::string> BrowserDialogs::open_file(const platform::DialogOptions& opts) {
  auto paths = chosen_files(opts, false);
  if (!paths) return std::unexpected(paths.error());
  // An empty path means cancelled, or no serve call.
  return paths->empty() ? std::string() : paths->front();
}

Result<std::vector<std::string>> BrowserDialogs::open_files(const platform::DialogOptions& opts) {
  return chosen_files(opts, true);
}

Result<std::string> BrowserDialogs::save_file(const platform::DialogOptions& opts) {
  ServeCall* call = ServeCall::current();
  if (call == nullptr) return std::string();
  // No question goes to the page: a download slot is placed at once and its path returned for the
  // operation to write into; "下载" names it when no default name is given.
  auto placed = call->files().place_download(opts.default_filename.empty() ? "下载" : opts.default_filename);
  if (!placed) return std::unexpected(placed.error());
  call->made_download(*placed);
  return placed->path.string();
}

Result<std::string> BrowserDialogs::choose_folder(const platform::DialogOptions& opts) {
  ServeCall* call = ServeCall::current();
  if (call == nullptr) return std::string();
  std::optional<PageAnswer> answer = call->take_answer();
  // A cancellation is checked first, so it is accepted even without a path.
  if (answer && answer->cancelled) return std::string();
  if (!answer || !answer->path) {
    call->ask({"folder", false, opts, {}, {}});
    return fail(kAskingThePage);
  }
  if (std::string refusal = typed_folder_refusal(*answer->path); !refusal.empty()) {
    // The refused path goes back with its refusal, so the page can show what was typed.
    call->ask({"folder", false, opts, refusal, *answer->path});
    return fail(refusal);
  }
  return *answer->path;
}

}  // namespace orlu
