// The files of the browser version through its transport: a save dialog's
// file downloaded once and then gone, an upload answering an open dialog
// and gone after its call, the chooser asked of the page, a chosen file of
// another kind refused, a typed folder checked, whatever is never used
// swept after the kept time, and what a serve that is gone left removed.
#include "app/serve_files.h"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/serve_transport.h"
#include "base/files.h"
#include "base/json.h"
#include "platform/stand_ins.h"
#include "test_support.h"

namespace orlu {
namespace {

namespace fs = std::filesystem;

// Far longer than any test takes, however busy the machine: a file goes
// only when a test moves the files' clock past it.
constexpr std::chrono::milliseconds kKept = std::chrono::minutes(10);

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every file under `dir`.
std::vector<fs::path> files_under(const fs::path& dir) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file()) found.push_back(it->path());
  }
  return found;
}

bool eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 1000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

// As the page sends a header's text: every byte but letters and digits percent-encoded.
std::string percent_encoded(std::string_view text) {
  std::string out;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    out += std::isalnum(u) != 0 && u < 0x80 ? std::string(1, c) : fmt::format("%{:02X}", u);
  }
  return out;
}
std::string page_answer(const Json& answer) { return percent_encoded(to_text(answer)); }

// A transport whose operations ask the serve's dialogs, as the bound
// operations do: save a text, read the files chosen, choose a folder.
class ServeFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(files_.open(dir_.path(), record()));
    dialogs_.set_unqueued(&browser_);
    table_.bind("SaveText", [this](std::string name, std::string text) -> std::string {
      auto path = dialogs_.save_file({"保存", "", name, {{"文本", "*.txt"}}});
      if (!path) throw std::runtime_error(path.error().message);
      if (path->empty()) return "已取消";
      std::ofstream(*path, std::ios::binary) << text;
      return *path;
    });
    // As the words of a saved file name it.
    table_.bind("SaveShown", [this](std::string name) -> std::string {
      auto path = dialogs_.save_file({"保存", "", name, {}});
      if (!path || path->empty()) return "失败";
      std::ofstream(*path, std::ios::binary) << "x";
      return shown_saved_file(*path);
    });
    table_.bind("ReadChosen", [this]() -> Json {
      auto paths = dialogs_.open_files({"选择", "", "", {{"文本", "*.txt"}}});
      if (!paths) return paths.error().message;
      Json out = Json::array();
      for (const auto& p : *paths) out.push_back({{"name", fs::path(p).filename().string()}, {"text", read_all(p)}});
      return out;
    });
    table_.bind("ChooseFolder", [this]() -> std::string {
      auto folder = dialogs_.choose_folder({"选择文件夹", "", "", {}});
      if (!folder) return "失败: " + folder.error().message;
      return folder->empty() ? "已取消" : *folder;
    });
    transport_.serve_files(&files_);
    ASSERT_TRUE(transport_.bind().has_value());
    server_ = std::thread([this] { transport_.run(); });
  }
  void TearDown() override {
    transport_.stop();
    server_.join();
  }

  fs::path record() const { return dir_.path() / kServeFilesRecord; }

  httplib::Client client() const {
    httplib::Client c("127.0.0.1", transport_.port());
    c.set_read_timeout(30, 0);
    return c;
  }
  httplib::Result call(const std::string& name, const Json& args, const std::string& answer = {}) {
    httplib::Headers headers{{"X-Psi-Token", token_}};
    if (!answer.empty()) headers.emplace("X-Psi-Dialog", answer);
    return client().Post(("/api/call/" + name).c_str(), headers, to_text(args), "application/json");
  }
  httplib::Result upload(const std::string& name, const std::string& bytes) {
    return client().Post("/api/upload", {{"X-Psi-Token", token_}, {"X-Psi-File-Name", percent_encoded(name)}}, bytes,
                         "application/octet-stream");
  }
  std::string uploaded(const std::string& name, const std::string& bytes) {
    auto res = upload(name, bytes);
    if (!res || res->status != 200) return {};
    return Json::parse(res->body)["id"].get<std::string>();
  }
  // What the server answers to `request` sent as it is, until it closes the connection.
  std::string raw_request(const std::string& request) const {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(transport_.port()));
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
      char chunk[4096];
      for (ssize_t n; (n = ::recv(fd, chunk, sizeof chunk, 0)) > 0;) answer.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return answer;
  }
  httplib::Result download(const std::string& id, const std::string& token) {
    return client().Get(fmt::format("/api/download/{}?token={}", id, token).c_str());
  }

  testing::TempDir dir_;
  // How far the files' clock is ahead of the steady clock.
  std::atomic<std::chrono::steady_clock::duration::rep> ahead_{0};
  ServeFiles files_{
      kKept, [this] { return std::chrono::steady_clock::now() + std::chrono::steady_clock::duration(ahead_.load()); }};
  BrowserDialogs browser_;
  platform::ScriptedDialogs dialogs_;
  BindingTable table_;
  std::string token_ = new_serve_token();
  ServeTransport transport_{table_, token_};
  std::thread server_;
};

TEST_F(ServeFilesTest, ASavedFileIsDownloadedOnceUnderItsNameAndThenGone) {
  auto saved = call("SaveText", Json::array({"星河商贸_备份.txt", "备份内容"}));
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->status, 200) << saved->body;
  const std::string id = saved->get_header_value("X-Psi-Download");
  ASSERT_EQ(id.size(), 32u);
  // The operation wrote into the serve's private folder, under the name made safe.
  const fs::path written = Json::parse(saved->body).get<std::string>();
  EXPECT_EQ(written.filename(), "星河商贸_备份.txt");
  EXPECT_EQ(written.parent_path().parent_path(), files_.folder());
  struct stat st {};
  ASSERT_EQ(::stat(written.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // The token is in the query: without it, or with another, nothing.
  EXPECT_EQ(download(id, "").value().status, 401);
  EXPECT_EQ(download(id, token_.substr(1) + "0").value().status, 401);
  // As the browser gets it: the file, under its name for any browser and in UTF-8.
  const std::string fetched = raw_request(
      fmt::format("GET /api/download/{}?token={} HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nConnection: close\r\n\r\n", id,
                  token_, transport_.port()));
  EXPECT_TRUE(fetched.starts_with("HTTP/1.1 200 ")) << fetched;
  EXPECT_TRUE(fetched.ends_with("\r\n\r\n备份内容")) << fetched;
  EXPECT_NE(fetched.find("\r\nContent-Disposition: attachment; filename=\"___________________.txt\"; "
                         "filename*=UTF-8''%E6%98%9F%E6%B2%B3%E5%95%86%E8%B4%B8_%E5%A4%87%E4%BB%BD.txt\r\n"),
            std::string::npos)
      << fetched;
  // Sent whole, it is gone.
  EXPECT_TRUE(eventually([&] { return files_.held() == 0; }));
  EXPECT_FALSE(fs::exists(written.parent_path()));
  EXPECT_EQ(download(id, token_).value().status, 404);
  EXPECT_EQ(download(std::string(32, 'a'), token_).value().status, 404);
}

TEST_F(ServeFilesTest, ASavedFileIsNamedByItsDownloadNameInTheServeAndByItsPathElsewhere) {
  // Answered by the serve: the name the page downloads it under, not the serve's own path.
  auto saved = call("SaveShown", Json::array({"星河商贸_备份_20261216_191659.db"}));
  ASSERT_EQ(saved.value().status, 200) << saved->body;
  EXPECT_EQ(Json::parse(saved->body), "星河商贸_备份_20261216_191659.db");
  // A path a queued answer gave, and any path outside a call: the path itself.
  const fs::path chosen = dir_.path() / "选的" / "备份.db";
  fs::create_directories(chosen.parent_path());
  dialogs_.push_answer({chosen.string()});
  auto queued = call("SaveShown", Json::array({"备份.db"}));
  EXPECT_EQ(Json::parse(queued.value().body), chosen.string());
  EXPECT_EQ(shown_saved_file(chosen), chosen.string());
}

TEST_F(ServeFilesTest, AnOpenDialogAsksThePageThenTakesItsUploadsWhichGoWithTheCall) {
  // No answer: the chooser comes back instead of the operation's answer.
  auto asked = call("ReadChosen", Json::array());
  ASSERT_TRUE(asked);
  ASSERT_EQ(asked->status, 202);
  EXPECT_EQ(Json::parse(asked->body)["dialog"], Json::parse(R"({"kind": "open", "multiple": true, "title": "选择",
    "default_name": "", "filters": [{"name": "文本", "pattern": "*.txt"}]})"));

  // Cancelled: as a closed dialog.
  auto cancelled = call("ReadChosen", Json::array(), page_answer({{"cancelled", true}}));
  ASSERT_EQ(cancelled.value().status, 200);
  EXPECT_EQ(Json::parse(cancelled->body), Json::array());

  const std::string a = uploaded("甲.txt", "第一个");
  const std::string b = uploaded("../../b.txt", std::string(3 << 20, 'b'));
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  EXPECT_EQ(files_.held(), 2u);
  auto read = call("ReadChosen", Json::array(), page_answer({{"uploads", {a, b}}}));
  ASSERT_EQ(read.value().status, 200) << read->body;
  const Json chosen = Json::parse(read->body);
  ASSERT_EQ(chosen.size(), 2u);
  EXPECT_EQ(chosen[0]["name"], "甲.txt");
  EXPECT_EQ(chosen[0]["text"], "第一个");
  EXPECT_EQ(chosen[1]["name"], "b.txt");
  EXPECT_EQ(chosen[1]["text"].get<std::string>().size(), 3u << 20);
  // Used by their call, they are gone: asked again, they answer no file.
  EXPECT_EQ(files_.held(), 0u);
  EXPECT_TRUE(files_under(files_.folder()).empty());
  auto again = call("ReadChosen", Json::array(), page_answer({{"uploads", {a}}}));
  EXPECT_EQ(Json::parse(again.value().body), "所选文件已失效，请重新选择");

  // A queued test answer wins over asking the page.
  dialogs_.push_answer({});
  auto queued = call("ReadChosen", Json::array());
  EXPECT_EQ(queued.value().status, 200);
  EXPECT_EQ(Json::parse(queued->body), Json::array());
}

TEST_F(ServeFilesTest, FilesOfAKindTheDialogDoesNotTakeAreRefusedBeforeTheOperationReadsThem) {
  // One of the chosen files is no text: the page is asked again with the
  // reason, the operation reads none of them, and they go with the call.
  const std::string text = uploaded("甲.TXT", "第一个");
  const std::string other = uploaded("备份.db", "SQLite");
  ASSERT_FALSE(text.empty());
  ASSERT_FALSE(other.empty());
  auto refused = call("ReadChosen", Json::array(), page_answer({{"uploads", {text, other}}}));
  ASSERT_EQ(refused.value().status, 202) << refused->body;
  const Json dialog = Json::parse(refused->body)["dialog"];
  EXPECT_EQ(dialog["kind"], "open");
  EXPECT_EQ(dialog["error"], "只能选择文本（*.txt）");
  EXPECT_EQ(files_.held(), 0u);
  EXPECT_TRUE(files_under(files_.folder()).empty());
}

TEST(ServeFilesKinds, AChosenFileMustMatchAPatternOfTheDialog) {
  const std::vector<platform::FileFilter> pictures = {{"图片文件 (*.jpg;*.jpeg;*.png)", "*.jpg; *.jpeg;*.png"}};
  const std::string only_pictures = "只能选择图片文件（*.jpg, *.jpeg, *.png）";
  struct Case {
    std::vector<std::string> names;
    std::vector<platform::FileFilter> filters;
    std::string refusal;
  };
  const Case cases[] = {
      {{"界面.png", "B.JPG", "c.Jpeg"}, pictures, ""},
      {{"界面.png", "账套.db"}, pictures, only_pictures},
      {{"png"}, pictures, only_pictures},
      {{"a.png.db"}, pictures, only_pictures},
      {{"说明.txt"}, {{"SQLite数据库", "*.db"}}, "只能选择SQLite数据库（*.db）"},
      {{"x.vmbk"}, {{"SQLite数据库", "*.db"}, {"Orlu加密备份", "*.vmbk"}}, ""},
      {{"x.txt"},
       {{"SQLite数据库", "*.db"}, {"Orlu加密备份", "*.vmbk"}},
       "只能选择SQLite数据库或Orlu加密备份（*.db, *.vmbk）"},
      {{"x.txt"}, {{"", "*.db"}}, "只能选择以下类型的文件（*.db）"},
      {{"任何.bin"}, {}, ""},
      {{"任何.bin"}, {{"全部", " "}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.names.back());
    EXPECT_EQ(chosen_kind_refusal(c.names, c.filters), c.refusal);
  }
}

TEST_F(ServeFilesTest, RefusedRequestsLeaveNothingBehind) {
  // An upload announced over the limit is refused unread; one without the token too.
  const std::string big = raw_request(
      fmt::format("POST /api/upload HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nX-Psi-Token: {}\r\nContent-Length: {}\r\n\r\n",
                  transport_.port(), token_, kServeMaxUpload + 1));
  EXPECT_TRUE(big.starts_with("HTTP/1.1 413 ")) << big;
  EXPECT_TRUE(big.ends_with(R"({"error":"上传的文件过大（最大 1 GB）"})")) << big;
  auto stranger = client().Post("/api/upload", "x", "application/octet-stream");
  EXPECT_EQ(stranger.value().status, 401);
  EXPECT_EQ(client().Get("/api/upload").value().status, 405);
  // A dialog answer that is no answer.
  for (const std::string& bad :
       {std::string("%7B"), page_answer({{"uploads", Json::array()}}), page_answer({{"path", 3}}),
        page_answer({{"cancelled", false}}), page_answer(Json::array())}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(call("ReadChosen", Json::array(), bad).value().status, 400);
  }
  // A name no operation can have is refused before its body is read.
  EXPECT_EQ(call("No-Such-Name", Json::array()).value().status, 404);
  EXPECT_EQ(files_.held(), 0u);
  EXPECT_TRUE(files_under(files_.folder()).empty());
}

TEST_F(ServeFilesTest, WhatIsNeverUsedIsSweptAfterTheKeptTime) {
  auto saved = call("SaveText", Json::array({"a.txt", "x"}));
  ASSERT_EQ(saved.value().status, 200);
  const std::string id = saved->get_header_value("X-Psi-Download");
  const std::string up = uploaded("b.txt", "y");
  ASSERT_FALSE(up.empty());
  EXPECT_EQ(files_under(files_.folder()).size(), 2u);
  // Within the kept time a sweep keeps them; past it, it takes them.
  files_.sweep();
  EXPECT_EQ(files_.held(), 2u);
  ahead_ += std::chrono::duration_cast<std::chrono::steady_clock::duration>(kKept + std::chrono::seconds(1)).count();
  files_.sweep();
  EXPECT_EQ(files_.held(), 0u);
  EXPECT_TRUE(files_under(files_.folder()).empty());
  EXPECT_EQ(download(id, token_).value().status, 404);
  auto late = call("ReadChosen", Json::array(), page_answer({{"uploads", {up}}}));
  EXPECT_EQ(Json::parse(late.value().body), "所选文件已失效，请重新选择");
}

TEST_F(ServeFilesTest, AFolderTypedIntoThePageIsCheckedBeforeTheOperationTakesIt) {
  const fs::path plain = dir_.path() / "plain.txt";
  testing::write_text(plain);
  const fs::path fresh = dir_.path() / "新" / "数据";
  struct Case {
    std::string typed;
    std::string refusal;
  };
  const Case cases[] = {
      {"", "请输入文件夹路径"},
      {"relative/path", "请输入完整的绝对路径（以 / 开头）"},
      {(dir_.path() / "a\tb").string(), "路径含有无效字符"},
      {plain.string(), "该路径已存在，但不是文件夹"},
      {(plain / "sub").string(), plain.string() + " 不是文件夹，无法在其中创建文件夹"},
      {"/" + std::string(4001, 'a'), "路径过长"},
      {fresh.string(), ""},
      {dir_.path().string(), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(typed_folder_refusal(c.typed), c.refusal);
    auto res = call("ChooseFolder", Json::array(), page_answer({{"path", c.typed}}));
    ASSERT_TRUE(res);
    if (c.refusal.empty()) {
      ASSERT_EQ(res->status, 200);
      EXPECT_EQ(Json::parse(res->body), c.typed);
      continue;
    }
    // Refused: asked again, with the reason and what was typed.
    ASSERT_EQ(res->status, 202);
    const Json dialog = Json::parse(res->body)["dialog"];
    EXPECT_EQ(dialog["kind"], "folder");
    EXPECT_EQ(dialog["error"], c.refusal);
    EXPECT_EQ(dialog["value"], c.typed);
  }
  EXPECT_FALSE(fs::exists(fresh));
  EXPECT_EQ(Json::parse(call("ChooseFolder", Json::array(), page_answer({{"cancelled", true}})).value().body),
            "已取消");
}

TEST(ServeFilesNames, AreMadeSafeWithTheirExtensionKept) {
  const std::pair<const char*, const char*> cases[] = {
      {"备份.db", "备份.db"},
      {"../../etc/passwd", "passwd"},
      {"a\\b\\c.vmbk", "c.vmbk"},
      {"..", "文件"},
      {".db", ".db"},
      {"x<y>:z?.png", "xyz.png"},
      {"", "文件"},
      {"a.b/", "文件"},
      {"  名字  .txt", "名字.txt"},
  };
  for (const auto& [given, safe] : cases) EXPECT_EQ(safe_transfer_name(given), safe) << given;
  const std::string long_name = std::string(300, 'x') + ".db";
  EXPECT_EQ(safe_transfer_name(long_name), std::string(50, 'x') + ".db");
}

TEST(ServeFilesFolders, AServeGoneLeavesNothingForTheNext) {
  testing::TempDir dir;
  const fs::path record = dir.path() / kServeFilesRecord;
  const fs::path root = dir.path() / kServeFilesFolder;
  // A serve that died: its process is gone (no process has this id).
  const fs::path dead = root / "serve_999999999_0123456789abcdef" / "x";
  testing::write_text(dead / "a.db");
  fs::path mine;
  {
    ServeFiles files;
    ASSERT_TRUE(files.open(dir.path(), record));
    mine = files.folder();
    EXPECT_FALSE(fs::exists(dead.parent_path()));
    // Its own folder comes with its first file.
    EXPECT_FALSE(fs::exists(mine));
    auto placed = files.place_download("a.txt");
    ASSERT_TRUE(placed);
    EXPECT_TRUE(fs::is_directory(mine));
    testing::write_text(placed->path);
    // A second serve on the same data folder keeps the first one's files.
    ServeFiles second;
    ASSERT_TRUE(second.open(dir.path(), record));
    EXPECT_TRUE(fs::exists(placed->path));
  }
  EXPECT_FALSE(fs::exists(mine));
}

TEST(ServeFilesFolders, TheFoldersOfServesGoneAreRemovedWhereverTheirDataFolderWas) {
  testing::TempDir dir;
  const fs::path record = dir.path() / kServeFilesRecord;
  const fs::path old_data = dir.path() / "旧";
  // A serve still running on the old data folder, recorded; and one that died there.
  ServeFiles living;
  ASSERT_TRUE(living.open(old_data, record));
  auto kept = living.place_download("a.db");
  ASSERT_TRUE(kept);
  testing::write_text(kept->path);
  const fs::path dead = old_data / kServeFilesFolder / "serve_999999999_0123456789abcdef";
  testing::write_text(dead / "x" / "b.db");
  // And, written in by hand, a folder that is no serve's.
  const fs::path stranger = dir.path() / "别人的";
  testing::write_text(stranger / "c.txt");
  auto listed = read_file(record);
  ASSERT_TRUE(listed);
  Json folders = Json::parse(*listed);
  ASSERT_EQ(folders, Json::array({living.folder().string()}));
  folders.push_back(dead.string());
  folders.push_back(stranger.string());
  testing::write_text(record, folders.dump());

  // A serve on another data folder: the dead one's folder goes, the living
  // one's stays, and the record keeps only what a serve still uses.
  ServeFiles next;
  ASSERT_TRUE(next.open(dir.path() / "新", record));
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(kept->path));
  EXPECT_TRUE(fs::exists(stranger / "c.txt"));
  EXPECT_EQ(Json::parse(read_file(record).value()), Json::array({living.folder().string()}));
}

}  // namespace
}  // namespace orlu
