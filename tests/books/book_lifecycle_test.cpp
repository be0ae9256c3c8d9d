// Creating, listing, opening, renaming, deleting and closing books, the
// claimed-book checks and the company profile.
#include "books/book_lifecycle.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>
#include <thread>

#include "base/clock.h"
#include "base/files.h"
#include "books/book_lock.h"
#include "books/company_profile.h"
#include "books/current_book.h"
#include "cloud/auth.h"
#include "cloud/session.h"
#include "support/book_registry_fixture.h"
#include "support/child_process.h"

namespace orlu::books {
namespace {

namespace fs = std::filesystem;
using orlu::testing::BookRegistryTest;
using orlu::testing::write_text;

std::int64_t open_id() { return psiCurrentTenantID(); }

TEST_F(BookRegistryTest, NoBookOpen) {
  auto db = psiGetDB();
  ASSERT_FALSE(db);
  EXPECT_EQ(db.error().message, "未打开账套，请先选择账套");
  EXPECT_EQ(PsiCurrentTenant(data_dir()).message, "未打开账套");
  EXPECT_EQ(PsiGetCompanyInfo().message, "未打开账套，请先选择账套");
  EXPECT_TRUE(psiCloseCurrentDB());
}

TEST_F(BookRegistryTest, CreateNumbersBooksAndNamesTheirFiles) {
  ScopedClock clock([] { return std::chrono::system_clock::from_time_t(1767312245); });
  orlu::testing::ScopedTimeZone tz("CST-8");
  EXPECT_EQ(PsiCreateTenant(data_dir(), {"", "general"}).message, "公司名称不能为空");
  EXPECT_FALSE(fs::exists(data_dir() / "psi" / "tenants.json"));

  PsiResult first = PsiCreateTenant(data_dir(), {" 华东/贸易 ", ""});
  ASSERT_TRUE(first.success) << first.message;
  EXPECT_EQ(first.message, "账套创建成功");
  EXPECT_EQ(first.data, Json::parse(R"({"id":1,"code":"001","name":" 华东/贸易 ","db_file":"001_华东贸易.db",
      "industry_type":"general","created_at":"2026-01-02T08:04:05","last_opened":"2026-01-02T08:04:05"})"));
  EXPECT_TRUE(fs::is_regular_file(data_dir() / "psi" / "tenants" / "001_华东贸易.db"));
  EXPECT_EQ(open_id(), 0);  // creating does not open

  EXPECT_EQ(create("<>", "eyewear").db_file, "002_账套.db");
  EXPECT_EQ(entry(2).name, "<>");
  EXPECT_EQ(entry(2).industry_type, "eyewear");
  EXPECT_EQ(create("一二三四五六七八九十一二三四五六七八九十").db_file, "003_一二三四五六七八九十一二三四五六.db");

  ASSERT_TRUE(PsiDeleteTenant(data_dir(), 3).success);
  EXPECT_EQ(create("丙").id, 4);  // numbers are not reused
  auto cfg = psiLoadConfig(data_dir());
  EXPECT_EQ(cfg->last_tenant_id, 4);
  std::vector<std::int64_t> ids;
  for (const auto& t : cfg->tenants) ids.push_back(t.id);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2, 4}));
}

TEST_F(BookRegistryTest, CreateNeverTouchesAFileAlreadyThere) {
  fs::path dir = data_dir() / "psi" / "tenants";
  write_text(dir / "001_甲.db", "somebody's data");
  write_text(dir / "002_甲.db-wal", "stale journal");
  PsiTenantMeta made = create("甲");
  EXPECT_EQ(made.id, 2);
  EXPECT_EQ(made.code, "002");
  EXPECT_EQ(made.db_file, "002_甲.db");
  EXPECT_EQ(*read_file(dir / "001_甲.db"), "somebody's data");
  EXPECT_EQ(psiLoadConfig(data_dir())->last_tenant_id, 2);
  ASSERT_TRUE(PsiOpenTenant(data_dir(), 2, "").success);
  EXPECT_EQ(query_text("SELECT company_name FROM tenant_info"), "甲");
}

TEST_F(BookRegistryTest, AFailedCreationChangesNothing) {
  write_text(data_dir() / "psi" / "tenants", "a file where the books folder belongs");
  PsiResult bad = PsiCreateTenant(data_dir(), {"乙", ""});
  EXPECT_FALSE(bad.success);
  EXPECT_TRUE(bad.message.starts_with("创建数据库失败: ")) << bad.message;
  EXPECT_FALSE(fs::exists(data_dir() / "psi" / "tenants.json"));
}

TEST_F(BookRegistryTest, OpenPublishesAMigratedBook) {
  orlu::testing::ScopedTimeZone tz("CST-8");
  PsiTenantMeta made = create("华东贸易", "eyewear");
  set_current_industry("general");
  ScopedClock clock([] { return std::chrono::system_clock::from_time_t(1767312245 + 86400); });
  ::testing::internal::CaptureStdout();
  PsiResult opened = PsiOpenTenant(data_dir(), made.id, "ignored for a plain book");
  std::string log = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(opened.success) << opened.message;
  EXPECT_EQ(opened.message, "账套已打开");
  EXPECT_EQ(opened.data["last_opened"], "2026-01-03T08:04:05");
  EXPECT_EQ(entry(made.id).last_opened, "2026-01-03T08:04:05");
  EXPECT_NE(log.find("[OpenTenant] 开始 id=1\n"), std::string::npos) << log;
  EXPECT_NE(log.find("[OpenTenant] 结束 id=1 用时 "), std::string::npos) << log;
  EXPECT_EQ(open_id(), made.id);
  EXPECT_EQ(currentIndustry(), "eyewear");
  EXPECT_EQ(query_text("SELECT COUNT(*) FROM pending_share_ack"), "0");  // migrated
  PsiResult current = PsiCurrentTenant(data_dir());
  EXPECT_TRUE(current.success);
  EXPECT_EQ(current.data["name"], "华东贸易");

  ASSERT_TRUE(psiCloseCurrentDB());
  EXPECT_EQ(open_id(), 0);
  EXPECT_EQ(currentIndustry(), "eyewear");  // kept after closing
  EXPECT_EQ(PsiOpenTenant(data_dir(), 99, "").message, "账套不存在");
}

TEST_F(BookRegistryTest, OpeningAMissingFileKeepsThePreviousBook) {
  PsiTenantMeta kept = create("甲");
  PsiTenantMeta gone = create("乙");
  fs::remove(file_of(gone.id));
  ASSERT_TRUE(PsiOpenTenant(data_dir(), kept.id, "").success);
  PsiResult missing = PsiOpenTenant(data_dir(), gone.id, "");
  EXPECT_FALSE(missing.success);
  EXPECT_EQ(missing.message, "数据库文件不存在");
  EXPECT_EQ(open_id(), kept.id);
  EXPECT_EQ(query_text("SELECT company_name FROM tenant_info"), "甲");

  PsiResult list = PsiListTenants(data_dir());
  ASSERT_TRUE(list.success);
  EXPECT_FALSE(list.data["tenants"][0].contains("missing"));
  EXPECT_EQ(list.data["tenants"][1]["missing"], true);
  EXPECT_EQ(list.data["current_account_id"], 0);
  EXPECT_FALSE(entry(gone.id).missing);  // never stored
}

TEST_F(BookRegistryTest, AFileThatIsNoDatabaseFailsAndLeavesNoBookOpen) {
  PsiTenantMeta good = create("甲");
  PsiTenantMeta broken = create("乙");
  write_text(file_of(broken.id), std::string(4096, 'z'));
  ASSERT_TRUE(PsiOpenTenant(data_dir(), good.id, "").success);
  PsiResult r = PsiOpenTenant(data_dir(), broken.id, "");
  EXPECT_FALSE(r.success);
  EXPECT_TRUE(r.message.starts_with("打开数据库失败: ")) << r.message;
  EXPECT_EQ(open_id(), 0);
}

TEST_F(BookRegistryTest, ListClearsRememberedPasswordsAndAsksForTheAccount) {
  create("甲");
  auto cfg = *psiLoadConfig(data_dir());
  cfg.tenants[0].remembered_pwd = "plain";
  // Written by hand, as an older program left it.
  Json raw = cfg;
  raw["tenants"][0]["remembered_pwd"] = "plain";
  write_text(data_dir() / "psi" / "tenants.json", to_pretty_text(raw));

  ::testing::internal::CaptureStdout();
  PsiResult list = PsiListTenants(data_dir());
  std::string log = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("[ListTenants] 用时 "), std::string::npos) << log;
  EXPECT_FALSE(list.data["tenants"][0].contains("remembered_pwd"));
  EXPECT_EQ(read_file(data_dir() / "psi" / "tenants.json")->find("plain"), std::string::npos);

  std::int64_t account = sign_in_owner();
  EXPECT_EQ(PsiListTenants(data_dir()).data["current_account_id"], account);
  cloud_.script("/api/auth/me", orlu::testing::FakeReply::refuse("登录已过期"));
  EXPECT_EQ(PsiListTenants(data_dir()).data["current_account_id"], 0);
}

TEST_F(BookRegistryTest, ClaimedBooksOpenOnlyForTheirOwner) {
  sign_in_owner("13900000001", "李四");
  std::int64_t owner = sign_in_owner("13900000002", "张三");
  PsiTenantMeta made = create("甲");
  auto cfg = *psiLoadConfig(data_dir());
  cfg.tenants[0].owner_account_id = owner;
  cfg.tenants[0].owner_nickname = "张三";
  save(cfg);

  enum class Login { kNone, kOwner, kOther };
  struct Case {
    std::string name;
    Login login;
    bool offline;
    std::string want;  // empty: opens
  };
  const std::string mismatch =
      "该账套已被「张三」认领，当前离线且本地账号不匹配，无法验证身份（网络连接失败，请检查网络）";
  const std::vector<Case> cases = {
      {"not signed in", Login::kNone, false, "该账套已被「张三」认领，请登录对应账号后打开"},
      {"the owner", Login::kOwner, false, ""},
      {"another account", Login::kOther, false, "该账套已被「张三」认领，当前账号无权打开"},
      {"offline, the owner signed in last", Login::kOwner, true, ""},
      {"offline, another account signed in last", Login::kOther, true, mismatch},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cloud::clearSessionLocal();
    if (c.login != Login::kNone) {
      const char* phone = c.login == Login::kOwner ? "13900000002" : "13900000001";
      ASSERT_TRUE(cloud::owner_login(phone, "secret1").has_value());
    }
    std::optional<orlu::testing::ScopedCloudAddress> unreachable;
    if (c.offline) unreachable.emplace("http://127.0.0.1:9");
    (void)psiCloseCurrentDB();
    PsiResult r = PsiOpenTenant(data_dir(), made.id, "");
    if (c.want.empty()) {
      EXPECT_TRUE(r.success) << r.message;
      EXPECT_EQ(open_id(), made.id);
    } else {
      EXPECT_FALSE(r.success);
      EXPECT_EQ(r.message, c.want);
      EXPECT_EQ(r.data, Json::parse(R"({"locked":true,"owner":"张三"})"));
      EXPECT_EQ(open_id(), 0);
    }
  }
}

TEST_F(BookRegistryTest, RenameMovesTheFileOfTheOpenBook) {
  PsiTenantMeta made = create("甲");
  ASSERT_TRUE(PsiOpenTenant(data_dir(), made.id, "").success);
  exec("INSERT INTO product_unit (name) VALUES ('箱')");
  fs::path old_file = file_of(made.id);
  ASSERT_TRUE(fs::exists(wal_path(old_file)));

  EXPECT_EQ(PsiRenameTenant(data_dir(), made.id, "  ").message, "账套名称不能为空");
  EXPECT_EQ(PsiRenameTenant(data_dir(), 99, "乙").message, "账套不存在");
  PsiResult same = PsiRenameTenant(data_dir(), made.id, " 甲 ");
  EXPECT_TRUE(same.success);
  EXPECT_EQ(same.message, "名称未变更");

  // A name that cleans to the same file name changes only the name.
  auto before = psiGetDB();
  PsiResult quiet = PsiRenameTenant(data_dir(), made.id, "甲?");
  EXPECT_EQ(quiet.message, "重命名成功");
  EXPECT_EQ(quiet.data["name"], "甲?");
  EXPECT_EQ(quiet.data["db_file"], "001_甲.db");
  EXPECT_EQ(psiGetDB()->get(), before->get());

  PsiResult moved = PsiRenameTenant(data_dir(), made.id, " 乙 ");
  ASSERT_TRUE(moved.success) << moved.message;
  EXPECT_EQ(moved.data["name"], "乙");
  EXPECT_EQ(moved.data["db_file"], "001_乙.db");
  EXPECT_EQ(entry(made.id).db_file, "001_乙.db");
  EXPECT_FALSE(fs::exists(old_file));
  EXPECT_FALSE(fs::exists(wal_path(old_file)));
  EXPECT_EQ(open_id(), made.id);
  EXPECT_EQ((*psiGetDB())->path(), (data_dir() / "psi" / "tenants" / "001_乙.db").string());
  EXPECT_EQ(query_text("SELECT name FROM product_unit WHERE name = '箱'"), "箱");

  // Another file under the new name is never overwritten; the book stays open.
  write_text(data_dir() / "psi" / "tenants" / "001_丙.db", "other");
  PsiResult refused = PsiRenameTenant(data_dir(), made.id, "丙");
  EXPECT_FALSE(refused.success);
  EXPECT_TRUE(refused.message.starts_with("重命名数据库文件失败: ")) << refused.message;
  EXPECT_EQ(*read_file(data_dir() / "psi" / "tenants" / "001_丙.db"), "other");
  EXPECT_EQ(entry(made.id).name, "乙");
  EXPECT_EQ(open_id(), made.id);
}

TEST_F(BookRegistryTest, RenameOfABookWhoseFileIsMissingIsRefusedAndChangesNothing) {
  PsiTenantMeta made = create("甲");
  fs::remove(file_of(made.id));
  const std::string registry = *read_file(psiTenantsConfigPath(data_dir()));
  // A new file name, and a name that cleans to the same file name.
  for (const char* name : {"乙", "甲?"}) {
    PsiResult r = PsiRenameTenant(data_dir(), made.id, name);
    EXPECT_FALSE(r.success) << name;
    EXPECT_EQ(r.message, "重命名失败: 账套数据库文件不存在，请先恢复或删除该账套");
    EXPECT_EQ(*read_file(psiTenantsConfigPath(data_dir())), registry);
  }
  EXPECT_FALSE(fs::exists(data_dir() / "psi" / "tenants" / "001_乙.db"));
}

TEST_F(BookRegistryTest, DeleteClosesTheOpenBookAndRemovesItsFiles) {
  PsiTenantMeta other = create("甲");
  PsiTenantMeta made = create("乙");
  EXPECT_EQ(PsiDeleteTenant(data_dir(), 99).message, "账套不存在");
  ASSERT_TRUE(PsiOpenTenant(data_dir(), made.id, "").success);
  fs::path file = file_of(made.id);
  PsiResult deleted = PsiDeleteTenant(data_dir(), made.id);
  EXPECT_TRUE(deleted.success);
  EXPECT_EQ(deleted.message, "账套已删除");
  EXPECT_EQ(open_id(), 0);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(fs::exists(wal_path(file)));
  EXPECT_FALSE(fs::exists(shm_path(file)));
  auto cfg = psiLoadConfig(data_dir());
  ASSERT_EQ(cfg->tenants.size(), 1u);
  EXPECT_EQ(cfg->tenants[0].id, other.id);
  EXPECT_EQ(cfg->last_tenant_id, 2);

  // Deleting another book leaves the open one open.
  PsiTenantMeta third = create("丙");
  ASSERT_TRUE(PsiOpenTenant(data_dir(), third.id, "").success);
  ASSERT_TRUE(PsiDeleteTenant(data_dir(), other.id).success);
  EXPECT_EQ(open_id(), third.id);
}

// Whether a process holds an exclusive lock (open file description or flock)
// on `file` now.
bool locked_exclusively(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return false;
  std::istringstream locks(read_file("/proc/locks").value_or(""));
  const std::string inode = ":" + std::to_string(st.st_ino);
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::string number, kind, advisory, mode, pid, device;
    if (!(fields >> number >> kind >> advisory >> mode >> pid >> device)) continue;
    if ((kind == "OFDLCK" || kind == "FLOCK") && mode == "WRITE" && device.ends_with(inode)) return true;
  }
  return false;
}

// A rename that another process finishes while a deletion begins: the
// deletion removes the file the registry names once it holds the book.
TEST_F(BookRegistryTest, DeleteRemovesTheFileOfARenameFinishedMeanwhile) {
  PsiTenantMeta made = create("甲");
  const fs::path old_file = file_of(made.id);
  const fs::path new_file = psiTenantsDir(data_dir()) / book_file_name(made.code, "乙");
  ASSERT_TRUE(PsiOpenTenant(data_dir(), made.id, "").success);
  ASSERT_TRUE(psiCloseCurrentDB());
  const fs::path lock_file = book_locks_dir(psiTenantsDir(data_dir())) / (std::to_string(made.id) + ".lock");
  // The renamed file is in place; the registry names it once the rename ends.
  fs::copy_file(old_file, new_file);

  auto registry = psiLockConfig(data_dir());
  ASSERT_TRUE(registry);
  PsiResult deleted;
  std::thread deleting([&] { deleted = PsiDeleteTenant(data_dir(), made.id); });
  ASSERT_TRUE(orlu::testing::wait_until([&] { return locked_exclusively(lock_file); }));
  auto cfg = psiLoadConfig(data_dir());
  ASSERT_TRUE(cfg);
  cfg->find(made.id)->db_file = new_file.filename().string();
  cfg->find(made.id)->name = "乙";
  ASSERT_TRUE(psiSaveConfig(data_dir(), *cfg));
  std::error_code ignored;
  fs::remove(old_file, ignored);
  { auto released = std::move(*registry); }
  deleting.join();

  EXPECT_TRUE(deleted.success) << deleted.message;
  EXPECT_FALSE(fs::exists(new_file)) << "the renamed file is left behind, listed nowhere";
  EXPECT_FALSE(fs::exists(old_file));
  EXPECT_EQ(psiLoadConfig(data_dir())->find(made.id), nullptr);
}

TEST_F(BookRegistryTest, CompanyProfile) {
  PsiTenantMeta made = create("华东贸易");
  ASSERT_TRUE(PsiOpenTenant(data_dir(), made.id, "").success);
  PsiResult first = PsiGetCompanyInfo();
  EXPECT_TRUE(first.success);
  EXPECT_EQ(first.data["company_name"], "华东贸易");
  EXPECT_EQ(first.data["address"], "");

  exec("DELETE FROM tenant_info");
  PsiResult empty = PsiGetCompanyInfo();
  EXPECT_TRUE(empty.success);
  EXPECT_EQ(empty.data, Json(PsiCompanyInfo{}));
  EXPECT_EQ(empty.data.size(), 11u);

  PsiCompanyInfo info{"华东贸易有限公司", "上海市", "021-1234", "李四", "L-1", "T-2", "王五",
                      "工商银行",         "6222",   "a@b.c",    "备注"};
  PsiResult saved = PsiSaveCompanyInfo(info);
  EXPECT_TRUE(saved.success);
  EXPECT_EQ(saved.message, "企业信息已保存");
  EXPECT_EQ(PsiGetCompanyInfo().data, Json(info));
  EXPECT_EQ(query_text("SELECT COUNT(*) FROM tenant_info"), "1");
  EXPECT_EQ(entry(made.id).name, "华东贸易");  // the registry keeps its name

  // The first row is the one kept.
  exec("INSERT INTO tenant_info (company_name, address) VALUES ('第二', '别处')");
  info.address = "北京市";
  ASSERT_TRUE(PsiSaveCompanyInfo(info).success);
  EXPECT_EQ(PsiGetCompanyInfo().data["address"], "北京市");
  EXPECT_EQ(query_text("SELECT address FROM tenant_info WHERE company_name = '第二'"), "别处");
}

}  // namespace
}  // namespace orlu::books
