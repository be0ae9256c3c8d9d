// The account-book operations as the interface reaches them, and the places
// where the process opens and closes its book: the POS start-up mode, the
// data-folder move and shut-down.
#include <gtest/gtest.h>

#include "app/app.h"
#include "base/app_config.h"
#include "base/clock.h"
#include "base/config_dir.h"
#include "base/files.h"
#include "books/book_lifecycle.h"
#include "books/book_password.h"
#include "books/current_book.h"
#include "cloud/session.h"
#include "platform/stand_ins.h"
#include "support/book_registry_fixture.h"
#include "test_support.h"

namespace orlu {
namespace {

namespace fs = std::filesystem;
using testing::succeeded;

// Each test starts an App on the registry fixture's data folder. The recording window, scripted
// dialogs and URL opener are the platform objects passed to startup; dialogs_ answers the folder
// prompt in the move test.
class BooksApp : public testing::BookRegistryTest {
 protected:
  // Starts the app on the fixture's data folder.
  void start(App& app) {
    // The config must name the data folder before startup, and startup is then expected to report
    // that folder from dataDirPath. stderr is captured so startup's log lines stay out of the test
    // output.
    ASSERT_TRUE(write_psi_config(psiConfigPath(), {data_dir().string(), ""}));
    ::testing::internal::CaptureStderr();
    app.startup({&window_, &dialogs_, &urls_});
    (void)::testing::internal::GetCapturedStderr();
    ASSERT_EQ(app.dataDirPath(), data_dir());
  }
  // Builds a fresh table and registers the app's bindings in it on every call, as the interface
  // does. A failed outcome is reported, but its value is still returned.
  Json call(App& app, const char* name, Json args = Json::array()) {
    BindingTable table;
    app.register_bindings(table);
    auto out = table.call(name, args);
    EXPECT_TRUE(out.ok) << name << ": " << out.error;
    return out.value;
  }
  // Joins the names of units that begin with 封, so the shut-down test can see whether the unit it
  // inserted survived sealing.
  std::string units() { return query_text("SELECT group_concat(name, ',') FROM product_unit WHERE name LIKE '封%'"); }

  platform::RecordingWindow window_;
  platform::ScriptedDialogs dialogs_;
  platform::RecordingUrlOpener urls_;
};

TEST_F(BooksApp, BoundOperationsWorkOnTheDataFolder) {
  App app(AppOptions{});
  start(app);
  fs::path data = app.dataDirPath();
  // The book file name joins the three-digit code to the company name, as the check on book 1's
  // file shows.
  Json made = call(app, "PsiCreateTenant", Json::array({{{"company_name", "华东贸易"}, {"industry_type", ""}}}));
  EXPECT_EQ(made["message"], "账套创建成功");
  EXPECT_TRUE(fs::exists(data / "psi" / "tenants" / "001_华东贸易.db"));
  EXPECT_EQ(call(app, "PsiOpenTenant", Json::array({1, ""}))["message"], "账套已打开");
  EXPECT_EQ(call(app, "PsiCurrentTenant")["data"]["name"], "华东贸易");
  EXPECT_EQ(call(app, "PsiListTenants")["data"]["tenants"].size(), 1u);
  EXPECT_EQ(call(app, "PsiSaveCompanyInfo", Json::array({{{"company_name", "华东"}, {"phone", "021"}}}))["message"],
            "企业信息已保存");
  EXPECT_EQ(call(app, "PsiGetCompanyInfo")["data"]["phone"], "021");
  EXPECT_EQ(call(app, "PsiSetTenantPassword", Json::array({"", "1234"}))["message"], "账套密码已设置");
  EXPECT_EQ(call(app, "PsiVerifyTenantPassword", Json::array({1, "1234"}))["message"], "验证通过");
  EXPECT_EQ(call(app, "PsiCheckTenantHasPassword", Json::array({1}))["data"], true);
  // Remembering the password is acknowledged, yet reading it back gives an empty string, and
  // tenants.json does not contain the password in quotes.
  EXPECT_EQ(call(app, "PsiSaveRememberedPassword", Json::array({1, "1234", true}))["success"], true);
  EXPECT_EQ(call(app, "PsiGetRememberedPassword", Json::array({1}))["data"], "");
  EXPECT_EQ(read_file(data / "psi" / "tenants.json")->find("\"1234\""), std::string::npos);
  EXPECT_EQ(call(app, "PsiRemoveTenantPassword", Json::array({"1234"}))["message"], "账套密码已移除");
  // Renaming also renames the file: db_file keeps code 001 and takes the new name.
  EXPECT_EQ(call(app, "PsiRenameTenant", Json::array({1, "华南贸易"}))["data"]["db_file"], "001_华南贸易.db");
  EXPECT_EQ(call(app, "PsiDeleteTenant", Json::array({1}))["message"], "账套已删除");
  // Deleting the open book leaves no current book, so the id reads 0.
  EXPECT_EQ(books::psiCurrentTenantID(), 0);
  app.shutdown();
}

// Each answer as the interface receives it, text for text: the success
// texts, the data of each (none where there is none) and the data that goes
// with a refusal of an opening or a claim.
TEST_F(BooksApp, EachAnswerReadsAsTheInterfaceReceivesIt) {
  // The time zone and clock are fixed so the created_at and last_opened stamps in the expected
  // texts are the same on every run.
  orlu::testing::ScopedTimeZone tz("CST-8");
  ScopedClock clock([] { return std::chrono::system_clock::from_time_t(1767312245); });
  App app(AppOptions{});
  start(app);
  BindingTable table;
  app.register_bindings(table);
  // answer compares call_text output, so key order and escaping are checked along with the values.
  auto answer = [&](const char* name, Json args) {
    auto out = table.call_text(name, args);
    EXPECT_TRUE(out.ok) << name << ": " << out.error;
    return out.text;
  };
  struct Step {
    const char* name;
    Json args;
    std::string text;
  };
  auto run = [&](const std::vector<Step>& steps) {
    for (const Step& s : steps) EXPECT_EQ(answer(s.name, s.args), s.text) << s.name << " " << s.args.dump();
  };
  // first is book 1's registry entry as it stands after creation and opening; several steps expect
  // it as their data.
  const std::string first = R"({"id":1,"code":"001","name":"华东","db_file":"001_华东.db","industry_type":"general",)"
                            R"("created_at":"2026-01-02T08:04:05","last_opened":"2026-01-02T08:04:05"})";
  // The steps run in order and depend on each other. Before any book exists, refusals carry no
  // data and use one of three texts. Blank names after trimming are refused, and a name equal to
  // the current one after trimming gives a no-change message. Without a password, any password
  // verifies; once set, one under 4 characters is refused on setting and a wrong one on removal.
  // Without a signed-in account, the account id reads 0 and claims and releases are refused.
  run({
      {"PsiCurrentTenant", Json::array(), R"({"success":false,"message":"未打开账套"})"},
      {"PsiGetCompanyInfo", Json::array(), R"({"success":false,"message":"未打开账套，请先选择账套"})"},
      {"PsiSaveCompanyInfo", Json::array({Json::object()}),
       R"({"success":false,"message":"未打开账套，请先选择账套"})"},
      {"PsiSetTenantPassword", Json::array({"", "1234"}), R"({"success":false,"message":"请先打开账套"})"},
      {"PsiRemoveTenantPassword", Json::array({"1234"}), R"({"success":false,"message":"请先打开账套"})"},
      {"PsiBackupTenant", Json::array(), R"({"success":false,"message":"请先打开账套"})"},
      {"PsiRestoreTenant", Json::array(), R"({"success":false,"message":"请先打开账套"})"},
      {"PsiCreateTenant", Json::array({{{"company_name", ""}}}), R"({"success":false,"message":"公司名称不能为空"})"},
      {"PsiCreateTenant", Json::array({{{"company_name", "华东"}}}),
       R"({"success":true,"message":"账套创建成功","data":)" + first + "}"},
      {"PsiOpenTenant", Json::array({99, ""}), R"({"success":false,"message":"账套不存在"})"},
      {"PsiOpenTenant", Json::array({1, ""}), R"({"success":true,"message":"账套已打开","data":)" + first + "}"},
      {"PsiCurrentTenant", Json::array(), R"({"success":true,"message":"","data":)" + first + "}"},
      {"PsiListTenants", Json::array(),
       R"({"success":true,"message":"","data":{"tenants":[)" + first + R"(],"current_account_id":0}})"},
      {"PsiRenameTenant", Json::array({1, "  "}), R"({"success":false,"message":"账套名称不能为空"})"},
      {"PsiRenameTenant", Json::array({1, " 华东 "}),
       R"({"success":true,"message":"名称未变更","data":)" + first + "}"},
      {"PsiSaveCompanyInfo", Json::array({{{"company_name", "华东"}, {"phone", "021"}}}),
       R"({"success":true,"message":"企业信息已保存"})"},
      {"PsiGetCompanyInfo", Json::array(),
       R"({"success":true,"message":"","data":{"company_name":"华东","address":"","phone":"021","contact":"",)"
       R"("license_no":"","tax_no":"","legal_person":"","bank_name":"","bank_account":"","email":"","remark":""}})"},
      {"PsiVerifyTenantPassword", Json::array({1, "x"}), R"({"success":true,"message":"无需密码"})"},
      {"PsiCheckTenantHasPassword", Json::array({1}), R"({"success":true,"message":"","data":false})"},
      {"PsiCheckTenantHasPassword", Json::array({99}), R"({"success":false,"message":"账套不存在"})"},
      {"PsiSetTenantPassword", Json::array({"", "123"}), R"({"success":false,"message":"密码长度不能少于 4 位"})"},
      {"PsiSetTenantPassword", Json::array({"", "1234"}), R"({"success":true,"message":"账套密码已设置"})"},
      {"PsiVerifyTenantPassword", Json::array({1, ""}), R"({"success":false,"message":"请输入密码"})"},
      {"PsiVerifyTenantPassword", Json::array({1, "1234"}), R"({"success":true,"message":"验证通过"})"},
      {"PsiCheckTenantHasPassword", Json::array({1}), R"({"success":true,"message":"","data":true})"},
      {"PsiSaveRememberedPassword", Json::array({1, "1234", true}), R"({"success":true,"message":""})"},
      {"PsiGetRememberedPassword", Json::array({1}), R"({"success":true,"message":"","data":""})"},
      {"PsiRemoveTenantPassword", Json::array({"4321"}), R"({"success":false,"message":"密码错误"})"},
      {"PsiRemoveTenantPassword", Json::array({"1234"}), R"({"success":true,"message":"账套密码已移除"})"},
      {"PsiGetCurrentAccountID", Json::array(), R"({"success":true,"message":"","data":{"account_id":0}})"},
      {"PsiClaimTenant", Json::array({1, "1234"}), R"({"success":false,"message":"请先登录账号"})"},
      {"PsiReleaseTenantClaim", Json::array({1, "1234"}), R"({"success":false,"message":"请先登录账号"})"},
      {"PsiDeleteTenant", Json::array({99}), R"({"success":false,"message":"账套不存在"})"},
  });
  // The rename answer is compared with the registry entry read afterwards, so its data is the
  // entry as saved, new db_file included.
  const std::string renamed = answer("PsiRenameTenant", Json::array({1, "华东贸易"}));
  EXPECT_EQ(renamed, R"({"success":true,"message":"重命名成功","data":)" + to_text(Json(entry(1))) + "}");
  EXPECT_NE(renamed.find(R"("db_file":"001_华东贸易.db")"), std::string::npos) << renamed;

  // Claims, with an account signed in: a book without a password is refused
  // with the request for one.
  ASSERT_TRUE(books::psiCloseCurrentDB());
  // After the close, a second book is created without a password and an owner is signed in. The
  // owner's id, nickname and phone then appear in the current-account answer, while operations
  // needing an open book are still refused.
  ASSERT_TRUE(succeeded(books::create_named_book(data_dir(), {"华南", ""})));
  const std::int64_t me = sign_in_owner("13800000000", "小店");
  run({
      {"PsiGetCurrentAccountID", Json::array(),
       R"({"success":true,"message":"","data":{"account_id":)" + std::to_string(me) +
           R"(,"nickname":"小店","phone":"13800000000"}})"},
      {"PsiSetTenantPassword", Json::array({"", "1234"}), R"({"success":false,"message":"请先打开账套"})"},
      {"PsiClaimTenant", Json::array({2, "1234"}),
       R"({"success":false,"message":"请先为该账套设置密码，再进行认领","data":{"need_password":true}})"},
  });
  // Book 1 gets a password while open and is then closed. The claim below works on the closed
  // book, and a successful claim seals it, as entry(1).sealed() confirms.
  ASSERT_TRUE(books::open_book(data_dir(), 1, ""));
  ASSERT_TRUE(succeeded(books::set_book_password(data_dir(), "", "1234")));
  ASSERT_TRUE(books::psiCloseCurrentDB());
  EXPECT_EQ(answer("PsiClaimTenant", Json::array({1, ""})), R"({"success":false,"message":"认领需要输入账套密码"})");
  const std::string claimed = answer("PsiClaimTenant", Json::array({1, "1234"}));
  EXPECT_EQ(claimed, R"({"success":true,"message":"账套已认领并加密","data":)" + to_text(Json(entry(1))) + "}");
  EXPECT_TRUE(entry(1).sealed());
  // A repeat claim by the same owner succeeds with a different message. Release needs the password
  // to decrypt the book and succeeds once it is given.
  run({
      {"PsiClaimTenant", Json::array({1, "1234"}), R"({"success":true,"message":"该账套已归属于你"})"},
      {"PsiReleaseTenantClaim", Json::array({1, ""}),
       R"({"success":false,"message":"释放需要输入账套密码以解密数据库"})"},
      {"PsiReleaseTenantClaim", Json::array({1, "1234"}), R"({"success":true,"message":"账套已释放并解密"})"},
  });

  // A book claimed by another account: the refusal names the owner.
  auto cfg = *books::psiLoadConfig(data_dir());
  // Ownership is written straight into the saved registry and the session is cleared, so book 2
  // belongs to another account while nobody is signed in. Opening it is refused with the owner's
  // nickname in both the message and the data, yet deleting it is still allowed.
  cfg.find(2)->owner_account_id = me + 100;
  cfg.find(2)->owner_nickname = "张三";
  save(cfg);
  cloud::clearSessionLocal();
  run({
      {"PsiOpenTenant", Json::array({2, ""}),
       R"({"success":false,"message":"该账套已被「张三」认领，请登录对应账号后打开","data":{"locked":true,"owner":"张三"}})"},
      {"PsiDeleteTenant", Json::array({2}), R"({"success":true,"message":"账套已删除"})"},
  });
  app.shutdown();
}

// Two App instances share one data folder. pos is built with AppOptions{2} and only initialises
// its data folder, finding the same folder through the same config.
TEST_F(BooksApp, PosWindowOpensItsBookAndShutdownSealsItBack) {
  App main_window(AppOptions{});
  start(main_window);
  fs::path data = main_window.dataDirPath();
  ASSERT_TRUE(books::create_named_book(data, {"甲", ""}));
  ASSERT_TRUE(books::create_named_book(data, {"乙", ""}));

  App pos(AppOptions{2});
  pos.initDataDir();
  ASSERT_EQ(pos.dataDirPath(), data);
  // Asking for the startup mode reports POS standalone mode with tenant 2 and opens that book,
  // which becomes the current one.
  Json mode = call(pos, "PsiGetStartupMode");
  EXPECT_EQ(mode["is_pos_standalone"], true);
  EXPECT_EQ(mode["tenant_id"], 2);
  EXPECT_EQ(mode["tenant"]["name"], "乙");
  EXPECT_EQ(books::psiCurrentTenantID(), 2);
  // Asked again while a book is open, nothing is reopened.
  auto db = books::psiGetDB();
  (void)call(pos, "PsiGetStartupMode");
  EXPECT_EQ(books::psiGetDB()->get(), db->get());
  // Shutting down pos closes the book it opened.
  pos.shutdown();
  EXPECT_EQ(books::psiCurrentTenantID(), 0);

  // A sealed book open at shut-down is sealed back with its latest data.
  ASSERT_TRUE(books::open_book(data, 1, ""));
  ASSERT_TRUE(books::psiCloseCurrentDB());
  // seal encrypts book 1 with a password, which open_book then needs. The unit inserted afterwards
  // goes into the open book.
  seal(1, "口令1234");
  ASSERT_TRUE(books::open_book(data, 1, "口令1234"));
  exec("INSERT INTO product_unit (name) VALUES ('封存后')");
  main_window.shutdown();
  EXPECT_EQ(books::psiCurrentTenantID(), 0);
  // Book 1 was opened through books:: directly, not through main_window, yet its shut-down closes
  // the book and leaves no temporary files. Reopening with the same password then shows the
  // inserted unit.
  EXPECT_TRUE(temp_files().empty());
  ASSERT_TRUE(books::open_book(data, 1, "口令1234"));
  EXPECT_EQ(units(), "封存后");
}

// The scripted dialog answers the folder prompt with disk2, and stdout is captured while the data
// moves.
TEST_F(BooksApp, MovingTheDataFolderClosesTheBook) {
  App app(AppOptions{});
  start(app);
  ASSERT_TRUE(books::create_named_book(app.dataDirPath(), {"甲", ""}));
  ASSERT_TRUE(books::open_book(app.dataDirPath(), 1, ""));
  fs::path chosen = root() / "disk2";
  fs::create_directories(chosen);
  dialogs_.push_answer({chosen.string()});
  ::testing::internal::CaptureStdout();
  PsiResult moved = app.PsiMigrateDataDir();
  (void)::testing::internal::GetCapturedStdout();
  // After the move no book is open. The book file sits under the chosen folder's ORLU directory
  // and opens again through the app's new dataDirPath.
  ASSERT_TRUE(moved.success) << moved.message;
  EXPECT_EQ(books::psiCurrentTenantID(), 0);
  EXPECT_TRUE(fs::exists(chosen / "ORLU" / "psi" / "tenants" / "001_甲.db"));
  EXPECT_TRUE(books::open_book(app.dataDirPath(), 1, ""));
  app.shutdown();
}

}  // namespace
}  // namespace orlu
