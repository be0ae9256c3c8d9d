// Process start, the start-up and shut-down hooks and the operations of the
// process and its folders.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "app/app.h"
#include "base/app_config.h"
#include "base/config_dir.h"
#include "base/files.h"
#include "platform/local_socket.h"
#include "platform/stand_ins.h"
#include "test_support.h"

namespace orlu {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// Every chooser fails, and the folder chooser's message is what PsiMigrateDataDir passes on after
// its "选择目录失败: " prefix, as the headless case checks.
class FailingDialogs final : public platform::Dialogs {
 public:
  Result<std::string> open_file(const platform::DialogOptions&) override { return fail("x"); }
  Result<std::vector<std::string>> open_files(const platform::DialogOptions&) override { return fail("x"); }
  Result<std::string> save_file(const platform::DialogOptions&) override { return fail("x"); }
  Result<std::string> choose_folder(const platform::DialogOptions&) override { return fail("没有图形界面"); }
};

// Each test shares one recording window, one scripted dialog queue and one URL opener across every
// App it starts, so recorded calls and queued answers carry over between those apps.
class Startup : public testing::ConfigFolderTest {
 protected:
  // Runs the start-up hook with standard output and error captured.
  void start(App& app) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // The app gets raw pointers to the fixture's members, so the fixture must outlive every app
    // started here.
    app.startup({&window_, &dialogs_, &urls_});
    stdout_ = ::testing::internal::GetCapturedStdout();
    stderr_ = ::testing::internal::GetCapturedStderr();
  }
  // A fresh table is filled from the app on each call, so bindings always come from the app's
  // current state; a failed call records a test failure but still returns its value.
  Json call(App& app, const char* name, Json args = Json::array()) {
    BindingTable table;
    app.register_bindings(table);
    auto out = table.call(name, args);
    EXPECT_TRUE(out.ok) << out.error;
    return out.value;
  }

  platform::RecordingWindow window_;
  platform::ScriptedDialogs dialogs_;
  platform::RecordingUrlOpener urls_;
  std::string stdout_;
  std::string stderr_;
};

TEST_F(Startup, ProcessStartWritesTheFirstLogLine) {
  ::testing::internal::CaptureStdout();
  // The unknown "--x" is ignored, and the later malformed "--psi-pos=bad" does not replace the id
  // 3 taken from the first flag.
  AppOptions options = process_start({"--psi-pos=3", "--x", "--psi-pos=bad"});
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(options.pos_tenant_id, 3);
  std::string want =
      "==== PSI 进程启动 ==== args=[--psi-pos=3 --x --psi-pos=bad] 日志目录=" + (appdata() / "ORLU" / "logs").string() +
      "\n";
  EXPECT_TRUE(out.ends_with(want)) << out;
  // The prefix is 24 characters: 10 for the date, a space, 12 for the time with milliseconds, and
  // a trailing space. Matching the whole size shows that exactly one line was printed.
  ASSERT_EQ(out.size(), 24 + want.size());  // "YYYY-MM-DD HH:MM:SS.mmm " before it

  ::testing::internal::CaptureStdout();
  // With no arguments the id falls back to 0 and the argument list prints as "args=[] ".
  EXPECT_EQ(process_start({}).pos_tenant_id, 0);
  EXPECT_NE(::testing::internal::GetCapturedStdout().find("args=[] "), std::string::npos);
}

TEST_F(Startup, HooksFixTheDataFolderAndRunTheSdkEndpoint) {
  App app(AppOptions{});
  start(app);
  // With no saved config, the data folder is the ORLU folder under appdata().
  EXPECT_EQ(app.dataDirPath(), appdata() / "ORLU");
  EXPECT_NE(stdout_.find("==== PSI 启动 ==== dataDir=" + (appdata() / "ORLU").string() + " authURL=http"),
            std::string::npos)
      << stdout_;
  EXPECT_NE(stderr_.find("[psi-sdk] listening on " + (root() / "velmora-psi-sdk.sock").string()), std::string::npos)
      << stderr_;
  ASSERT_NE(app.sdkServer(), nullptr);

  auto conn = platform::connect_local(root() / "velmora-psi-sdk.sock");
  ASSERT_TRUE(conn);
  // Requests are single JSON lines; the reply echoes the request id and reports success.
  ASSERT_TRUE(conn->write_all("{\"id\":\"p\",\"action\":\"psi.ping\"}\n"));
  char buf[512];
  auto n = conn->read_some(buf, sizeof buf);
  ASSERT_TRUE(n && *n > 0);
  EXPECT_TRUE(std::string(buf, *n).starts_with(R"({"id":"p","success":true,"data":{"status":"ok")"));

  // The draft actions are registered with the endpoint.
  EXPECT_EQ(app.sdkServer()->dispatch("d", "psi.sales.draft.create", Json::object()).error, "items is required");
  EXPECT_EQ(app.sdkServer()->dispatch("d", "psi.purchase.draft.create", Json::object()).error, "items is required");

  // A second process finds the endpoint served and runs without one.
  App second(AppOptions{5});
  start(second);
  EXPECT_NE(stderr_.find("[psi-sdk] start failed: listen "), std::string::npos) << stderr_;
  second.shutdown();

  app.shutdown();
  // A second shutdown must do no harm.
  app.shutdown();
  bool gone = false;
  // The socket is polled for up to 200 × 10 ms = 2 s until connecting fails.
  for (int i = 0; i < 200 && !gone; ++i) {
    gone = !platform::connect_local(root() / "velmora-psi-sdk.sock").has_value();
    if (!gone) std::this_thread::sleep_for(milliseconds(10));
  }
  EXPECT_TRUE(gone);
}

TEST_F(Startup, StartupModeOfMainAndPosWindows) {
  App main_window(AppOptions{});
  // Tenant 0 marks the main window; any other id runs the standalone POS mode.
  EXPECT_EQ(call(main_window, "PsiGetStartupMode"), Json::parse(R"({"is_pos_standalone":false,"tenant_id":0})"));
  App pos(AppOptions{9});
  EXPECT_EQ(call(pos, "PsiGetStartupMode"), Json::parse(R"({"is_pos_standalone":true,"tenant_id":9})"));
}

TEST_F(Startup, WindowSizeIsSetAndCentredOnlyForAPositiveSize) {
  App app(AppOptions{});
  start(app);
  // Only the first call has a positive width and height; the 0 and -1 calls leave no record in the
  // window.
  call(app, "WindowSetSizeCentred", Json::array({1200, 800}));
  call(app, "WindowSetSizeCentred", Json::array({0, 800}));
  call(app, "WindowSetSizeCentred", Json::array({1200, -1}));
  EXPECT_EQ(window_.calls(), std::vector<std::string>{"size_centred:1200x800"});
  app.shutdown();
}

TEST_F(Startup, OpenPosWindowStartsASecondProcess) {
  fs::path script = root() / "fake-program";
  fs::path args_file = root() / "args.txt";
  {
    // The script writes its arguments to a .tmp file and then renames it, so the test never reads
    // a half-written args file.
    std::ofstream(script) << "#!/bin/sh\necho \"$@\" > \"" << args_file.string() << ".tmp\"\nmv \""
                          << args_file.string() << ".tmp\" \"" << args_file.string() << "\"\n";
  }
  fs::permissions(script, fs::perms(0755));
  App app(AppOptions{0, false, script.string()});
  start(app);
  ASSERT_FALSE(app.dataDirPath().empty());
  // The registry lists only tenants 1 and 12.
  testing::write_text(
      app.dataDirPath() / "psi" / "tenants.json",
      R"({"tenants":[{"id":1,"name":"甲","db_file":"001_甲.db"},{"id":12,"name":"乙","db_file":"012_乙.db"}]})");

  // An id that is no book, or no book the registry lists, starts nothing.
  for (std::int64_t bad : {0, -3}) {
    // Ids that are not positive are refused with "无效的账套 ID", while an id that is positive but not
    // listed gives "账套不存在".
    EXPECT_EQ(call(app, "PsiOpenPosWindow", Json::array({bad})),
              Json::parse(R"({"success":false,"message":"无效的账套 ID"})"));
  }
  EXPECT_EQ(call(app, "PsiOpenPosWindow", Json::array({999})),
            Json::parse(R"({"success":false,"message":"账套不存在"})"));
  // Neither refusal started the program.
  EXPECT_FALSE(fs::exists(args_file));

  EXPECT_EQ(call(app, "PsiOpenPosWindow", Json::array({12})),
            Json::parse(R"({"success":true,"message":"已打开 POS 收银窗口"})"));
  // The child is waited for as long as a busy machine needs to start it.
  for (int i = 0; i < 6000 && !fs::exists(args_file); ++i) std::this_thread::sleep_for(milliseconds(10));
  // The child gets exactly one argument naming the tenant; the newline comes from echo.
  EXPECT_EQ(*read_file(args_file), "--psi-pos=12\n");

  // The program path does not exist, so the launch itself fails and the error comes back in the
  // message.
  App broken(AppOptions{0, false, (root() / "missing-program").string()});
  start(broken);
  auto answer = broken.PsiOpenPosWindow(1);
  EXPECT_FALSE(answer.success);
  EXPECT_TRUE(answer.message.starts_with("启动 POS 窗口失败: ")) << answer.message;
}

TEST_F(Startup, DataAndLogFolders) {
  App app(AppOptions{});
  start(app);
  // PsiGetDataDir wraps the path in a result object, while PsiLogDir returns a bare string.
  EXPECT_EQ(call(app, "PsiGetDataDir"),
            Json({{"success", true}, {"message", ""}, {"data", (appdata() / "ORLU").string()}}));
  EXPECT_EQ(call(app, "PsiLogDir"), (appdata() / "ORLU" / "logs").string());
  app.shutdown();
}

TEST_F(Startup, MigrateDataDir) {
  App app(AppOptions{});
  start(app);
  fs::path old_dir = app.dataDirPath();
  fs::create_directories(old_dir / "psi" / "tenants");
  { std::ofstream(old_dir / "psi" / "tenants.json") << "{\"tenants\":[]}"; }
  std::string device = "0123456789abcdef0123456789abcdef";
  // The config records the old folder and a device id; migration must keep the id.
  ASSERT_TRUE(write_psi_config(psiConfigPath(), {old_dir.string(), device}));

  // Cancelled, then a chooser that fails, then refusals: nothing changes.
  EXPECT_EQ(app.PsiMigrateDataDir().message, "已取消");
  // A folder inside the current data folder is refused before anything is copied.
  dialogs_.push_answer({(old_dir / "inner").string()});
  EXPECT_EQ(app.PsiMigrateDataDir().message, "不能迁移到当前数据目录内部");
  dialogs_.push_answer({old_dir.string()});
  EXPECT_EQ(app.PsiMigrateDataDir().message, "所选位置与当前数据目录相同");
  // Each of the three attempts asked the chooser exactly once.
  EXPECT_EQ(dialogs_.asked(), (std::vector<std::string>{"choose_folder", "choose_folder", "choose_folder"}));
  App headless(AppOptions{});
  FailingDialogs failing;
  // Started directly rather than through start(), so its output is not captured.
  headless.startup({&window_, &failing, &urls_});
  EXPECT_EQ(headless.PsiMigrateDataDir().message, "选择目录失败: 没有图形界面");
  headless.shutdown();
  // None of the refused attempts moved the folder.
  EXPECT_EQ(app.dataDirPath(), old_dir);

  fs::path chosen = root() / "disk2";
  fs::create_directories(chosen);
  dialogs_.push_answer({chosen.string()});
  ::testing::internal::CaptureStdout();
  PsiResult moved = app.PsiMigrateDataDir();
  std::string out = ::testing::internal::GetCapturedStdout();
  // The app creates an ORLU folder under the chosen location instead of using the chosen folder
  // itself.
  fs::path target = chosen / "ORLU";
  EXPECT_TRUE(moved.success);
  EXPECT_EQ(moved.message, "数据目录已迁移到 " + target.string());
  EXPECT_EQ(moved.data, target.string());
  EXPECT_EQ(app.dataDirPath(), target);
  EXPECT_EQ(*read_file(target / "psi" / "tenants.json"), "{\"tenants\":[]}");
  EXPECT_TRUE(fs::is_directory(target / "psi" / "tenants"));
  // The old psi folder is removed once the copy is in place.
  EXPECT_FALSE(fs::exists(old_dir / "psi"));
  auto cfg = read_psi_config(psiConfigPath());
  EXPECT_EQ(cfg->dataDir, target.string());
  EXPECT_EQ(cfg->deviceId, device);
  EXPECT_TRUE(out.ends_with(" [datadir] 数据目录已迁移: " + old_dir.string() + " -> " + target.string() + "\n")) << out;

  // The next start finds the moved folder; choosing its "psi" holder again is refused.
  App next(AppOptions{});
  start(next);
  EXPECT_EQ(next.dataDirPath(), target);
  // Picking the folder that already is the data folder counts as the same location, so no
  // ORLU/ORLU is nested inside it.
  dialogs_.push_answer({target.string()});
  EXPECT_EQ(next.PsiMigrateDataDir().message, "所选位置与当前数据目录相同");
  next.shutdown();
  app.shutdown();
}

}  // namespace
}  // namespace orlu
