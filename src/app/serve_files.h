#pragma once
// How files come and go in the browser version (orlu-psi-serve). Its page
// has no native choosers, so the serve answers them itself:
// - a save dialog answers a fresh path in a private folder of the data
//   folder; once the operation wrote the file there, the page downloads it
//   under the dialog's default name, and it is removed;
// - an open dialog is answered by the page: the browser's own file chooser,
//   the chosen files uploaded into that private folder, then the same call
//   again with their ids, which the serve answers with their paths;
// - a folder choice is a path of this machine (the serve answers on
//   127.0.0.1 only) typed into the page, checked before the same call again.
// A call whose operation asks the page for a chooser is answered with that
// chooser instead of the operation's answer (see ServeCall); the operation
// asks before it changes anything, so running it again with the page's
// answer is as if the dialog had been answered at once.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "cloud/backup_transfer.h"
#include "platform/shell.h"

namespace orlu {

// The largest upload: a backup container at its limit, with room to spare.
inline constexpr std::uint64_t kServeMaxUpload = std::uint64_t{cloud::kBackupMaxBytes} + (std::uint64_t{1} << 20);
// How long a download or upload waits for its use before it is removed.
inline constexpr std::chrono::milliseconds kServeFilesKept = std::chrono::minutes(5);
// The folder of the data folder that holds them, one folder per serve.
inline constexpr const char* kServeFilesFolder = "serve-files";
// The file of the configuration folder that records every serve's folder
// (see ServeFiles): a folder stays where it was made when the data folder
// moves, and is found there after a crash.
inline constexpr const char* kServeFilesRecord = "serve_files.json";

// A chooser the page is asked to show: "open" (one file, or several when
// `multiple`) or "folder"; a folder typed before and refused comes back with
// the reason and what was typed, files chosen before and refused with the
// reason.
struct PageChooser {
  std::string kind;
  bool multiple = false;
  platform::DialogOptions options;
  std::string refusal;
  std::string typed;
};
// {"kind", "multiple", "title", "default_name", "filters": [{"name", "pattern"}],
//  and "error" with "value" for a refused folder}.
Json page_chooser_json(const PageChooser& chooser);

// The page's answer to a chooser, carried by the call that runs again:
// {"cancelled": true}, {"uploads": ["<id>", ...]} or {"path": "<folder>"}.
struct PageAnswer {
  bool cancelled = false;
  std::vector<std::string> uploads;
  std::optional<std::string> path;
};
// Reads the answer's JSON text; none when it is not one of the forms above.
std::optional<PageAnswer> read_page_answer(std::string_view text);

// Why a folder typed into the page cannot take the data folder (empty when
// it can): it must be an absolute path; a folder there must be one this
// process may write into; a missing one must be creatable, its nearest
// existing ancestor a folder this process may write into.
std::string typed_folder_refusal(const std::string& typed);

// `bytes` random bytes from the system's random source, as hexadecimal text
// (ids and tokens nobody can guess).
std::string random_hex(std::size_t bytes);

// A file name of the page's (an upload's, a dialog's default) made safe for
// a folder of ours: no separators or control characters, never "." or "..",
// the extension kept.
std::string safe_transfer_name(std::string_view name);

// Why files of these names cannot answer an open dialog with these filters
// (empty when they can): each must match a pattern of one of them ("*.jpg;
// *.png", letters of either case), as the desktop chooser offers only those;
// a dialog without filters takes any file. The reason names the kinds the
// dialog takes: "只能选择图片文件（*.jpg, *.png）".
std::string chosen_kind_refusal(const std::vector<std::string>& names,
                                const std::vector<platform::FileFilter>& filters);

// The downloads and uploads of one serve, each file in a folder of its own
// (0700, named by an unguessable id) under "<data folder>/serve-files/
// serve_<process id>_<random>/". A file not used within the kept time is
// removed by a sweeper. The serve's folder is written into a record shared
// by every serve (kServeFilesRecord, under its lock between processes)
// before it is made, and leaves it when the serve ends; at start, the
// folders of serves that are gone are removed, both those of the record
// (wherever the data folder was then) and those in this data folder.
class ServeFiles {
 public:
  // The time a file's kept time counts in, the steady clock unless given
  // (a test moves it on).
  using Now = std::function<std::chrono::steady_clock::time_point()>;
  explicit ServeFiles(std::chrono::milliseconds kept = kServeFilesKept, Now now = {})
      : kept_(kept), now_(now ? std::move(now) : Now(&std::chrono::steady_clock::now)) {}
  // Stops the sweeper and removes this serve's folder.
  ~ServeFiles();
  ServeFiles(const ServeFiles&) = delete;
  ServeFiles& operator=(const ServeFiles&) = delete;

  // Removes the folders of serves that are gone, those `record` lists and
  // those in "<data_dir>/serve-files", where this serve's folder is made
  // with its first file, and starts the sweeper. Once only.
  [[nodiscard]] Status open(const std::filesystem::path& data_dir, const std::filesystem::path& record);
  const std::filesystem::path& folder() const { return folder_; }

  struct Placed {
    std::string id;
    std::filesystem::path path;
  };
  // A fresh place for a file named `name` (made safe): its folder is made
  // now, the file is not.
  [[nodiscard]] Result<Placed> place_download(std::string_view name);
  [[nodiscard]] Result<Placed> place_upload(std::string_view name);
  // A download whose operation ended: kept for the page when its file is
  // there (true), else removed.
  bool settle_download(const std::string& id);
  // An upload fully written: kept for the call that uses it.
  void finish_upload(const std::string& id);
  // The paths of finished uploads, taken for one call (they are removed
  // when it ends, see remove); fails when one of them is unknown.
  [[nodiscard]] Result<std::vector<std::string>> take_uploads(const std::vector<std::string>& ids);

  struct Download {
    std::filesystem::path path;
    std::string name;
  };
  // A settled download; none when unknown (removed, swept, never made).
  std::optional<Download> download(const std::string& id) const;

  // Removes a download or upload with its folder.
  void remove(const std::string& id);
  // Removes the settled files not used within the kept time.
  void sweep();
  // How many downloads and uploads are held.
  std::size_t held() const;

 private:
  enum class State { kWriting, kReady, kTaken };
  struct Entry {
    bool download = false;
    State state = State::kWriting;
    std::filesystem::path path;
    std::string name;
    std::chrono::steady_clock::time_point expires;
  };
  Result<Placed> place(std::string_view name, bool download);
  Status make_folder();
  void sweeper();

  const std::chrono::milliseconds kept_;
  const Now now_;
  std::filesystem::path folder_;
  std::filesystem::path record_;
  mutable std::mutex mu_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool made_ = false;
  std::map<std::string, Entry, std::less<>> entries_;
  std::thread sweeper_;
};

// One call's dialogs, on the thread that runs it: the page's answer it
// carries, the chooser it asked the page for, the downloads it made and the
// uploads it used. Made around the call by the transport; the dialogs of
// the serve (BrowserDialogs) reach it through current().
class ServeCall {
 public:
  ServeCall(ServeFiles& files, std::optional<PageAnswer> answer);
  // Removes the uploads the call used and the downloads it made but left
  // unsettled (see take_download).
  ~ServeCall();
  ServeCall(const ServeCall&) = delete;
  ServeCall& operator=(const ServeCall&) = delete;

  // The call of this thread; none outside a call of the transport.
  static ServeCall* current();

  ServeFiles& files() { return files_; }
  // The page's answer, once: a second chooser of the same call asks again.
  std::optional<PageAnswer> take_answer();
  void ask(PageChooser chooser) { asked_ = std::move(chooser); }
  const std::optional<PageChooser>& asked() const { return asked_; }
  void made_download(ServeFiles::Placed placed) { downloads_.push_back(std::move(placed)); }
  // The name the page downloads the file at `path` under, when it is a
  // download this call made; none for any other path.
  std::optional<std::string> download_name(const std::filesystem::path& path) const;
  void used_uploads(const std::vector<std::string>& ids) { uploads_.insert(uploads_.end(), ids.begin(), ids.end()); }
  // The id of the download the call wrote, settled for the page; none when
  // it wrote none (or asked the page a chooser: the call runs again). The
  // other downloads are removed.
  std::optional<std::string> take_download();

 private:
  ServeFiles& files_;
  std::optional<PageAnswer> answer_;
  std::optional<PageChooser> asked_;
  std::vector<ServeFiles::Placed> downloads_;
  std::vector<std::string> uploads_;
  ServeCall* outer_ = nullptr;
};

// How the user is told of the file a save dialog answered with `path`: in
// the browser version, by the name the page downloads it under (the path is
// the serve's own, and the file there is gone once downloaded); elsewhere
// by its path.
std::string shown_saved_file(const std::filesystem::path& path);

// The dialogs of the serve: a save dialog answers a fresh download's path;
// an open dialog and a folder choice answer the page's answer carried by the
// call, or ask the page (the operation then fails, and the transport answers
// the chooser instead). Files whose kind the open dialog does not take are
// refused (chosen_kind_refusal): the page is asked again with the reason.
// Outside a call of the transport every chooser
// answers "cancelled".
class BrowserDialogs final : public platform::Dialogs {
 public:
  Result<std::string> open_file(const platform::DialogOptions& opts) override;
  Result<std::vector<std::string>> open_files(const platform::DialogOptions& opts) override;
  Result<std::string> save_file(const platform::DialogOptions& opts) override;
  Result<std::string> choose_folder(const platform::DialogOptions& opts) override;

 private:
  Result<std::vector<std::string>> chosen_files(const platform::DialogOptions& opts, bool multiple);
};

}  // namespace orlu
