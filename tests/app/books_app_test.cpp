// The account-book operations as the interface reaches them, and the places
// where the process opens and closes its book: the POS start-up mode, the
// data-folder move and shut-down.
#include <gtest/gtest.h>

#include "app/app.h"
#include "base/app_config.h"
#include "base/config_dir.h"
#include "base/files.h"
#include "books/book_lifecycle.h"
#include "books/current_book.h"
#include "platform/stand_ins.h"
#include "support/book_registry_fixture.h"

namespace orlu {
namespace {

namespace fs = std::filesystem;

class BooksApp : public testing::BookRegistryTest {
 protected:
  // Starts the app on the fixture's data folder.
  void start(App& app) {
    ASSERT_TRUE(write_psi_config(psiConfigPath(), {data_dir().string(), ""}));
    ::testing::internal::CaptureStderr();
    app.startup({&window_, &dialogs_, &urls_});
    (void)::testing::internal::GetCapturedStderr();
    ASSERT_EQ(app.dataDirPath(), data_dir());
  }
  Json call(App& app, const char* name, Json args = Json::array()) {
    BindingTable table;
    app.register_bindings(table);
    auto out = table.call(name, args);
    EXPECT_TRUE(out.ok) << name << ": " << out.error;
    return out.value;
  }
  std::string units() { return query_text("SELECT group_concat(name, ',') FROM product_unit WHERE name LIKE '封%'"); }

  platform::RecordingWindow window_;
  platform::ScriptedDialogs dialogs_;
  platform::RecordingUrlOpener urls_;
};

TEST_F(BooksApp, BoundOperationsWorkOnTheDataFolder) {
  App app(AppOptions{});
  start(app);
  fs::path data = app.dataDirPath();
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
  EXPECT_EQ(call(app, "PsiSaveRememberedPassword", Json::array({1, "1234", true}))["success"], true);
  EXPECT_EQ(call(app, "PsiGetRememberedPassword", Json::array({1}))["data"], "");
  EXPECT_EQ(read_file(data / "psi" / "tenants.json")->find("\"1234\""), std::string::npos);
  EXPECT_EQ(call(app, "PsiRemoveTenantPassword", Json::array({"1234"}))["message"], "账套密码已移除");
  EXPECT_EQ(call(app, "PsiRenameTenant", Json::array({1, "华南贸易"}))["data"]["db_file"], "001_华南贸易.db");
  EXPECT_EQ(call(app, "PsiDeleteTenant", Json::array({1}))["message"], "账套已删除");
  EXPECT_EQ(books::psiCurrentTenantID(), 0);
  app.shutdown();
}

TEST_F(BooksApp, PosWindowOpensItsBookAndShutdownSealsItBack) {
  App main_window(AppOptions{});
  start(main_window);
  fs::path data = main_window.dataDirPath();
  ASSERT_TRUE(books::create_named_book(data, {"甲", ""}));
  ASSERT_TRUE(books::create_named_book(data, {"乙", ""}));

  App pos(AppOptions{2});
  pos.initDataDir();
  ASSERT_EQ(pos.dataDirPath(), data);
  Json mode = call(pos, "PsiGetStartupMode");
  EXPECT_EQ(mode["is_pos_standalone"], true);
  EXPECT_EQ(mode["tenant_id"], 2);
  EXPECT_EQ(mode["tenant"]["name"], "乙");
  EXPECT_EQ(books::psiCurrentTenantID(), 2);
  // Asked again while a book is open, nothing is reopened.
  auto db = books::psiGetDB();
  (void)call(pos, "PsiGetStartupMode");
  EXPECT_EQ(books::psiGetDB()->get(), db->get());
  pos.shutdown();
  EXPECT_EQ(books::psiCurrentTenantID(), 0);

  // A sealed book open at shut-down is sealed back with its latest data.
  ASSERT_TRUE(books::open_book(data, 1, ""));
  ASSERT_TRUE(books::psiCloseCurrentDB());
  seal(1, "口令1234");
  ASSERT_TRUE(books::open_book(data, 1, "口令1234"));
  exec("INSERT INTO product_unit (name) VALUES ('封存后')");
  main_window.shutdown();
  EXPECT_EQ(books::psiCurrentTenantID(), 0);
  EXPECT_TRUE(temp_files().empty());
  ASSERT_TRUE(books::open_book(data, 1, "口令1234"));
  EXPECT_EQ(units(), "封存后");
}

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
  ASSERT_TRUE(moved.success) << moved.message;
  EXPECT_EQ(books::psiCurrentTenantID(), 0);
  EXPECT_TRUE(fs::exists(chosen / "ORLU" / "psi" / "tenants" / "001_甲.db"));
  EXPECT_TRUE(books::open_book(app.dataDirPath(), 1, ""));
  app.shutdown();
}

}  // namespace
}  // namespace orlu
