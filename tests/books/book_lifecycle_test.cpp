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
using orlu::testing::error_text;
using orlu::testing::json_of;
using orlu::testing::succeeded;
using orlu::testing::write_text;

// Id of the book now published as open, 0 when none is; the tests below read it after failures,
// closes and deletes to see whether a book was left open.
std::int64_t open_id() { return psiCurrentTenantID(); }

// With nothing opened, each accessor fails with its own text, yet closing still succeeds, so
// closing with no book open is not an error.
TEST_F(BookRegistryTest, NoBookOpen) {
  auto db = psiGetDB();
  ASSERT_FALSE(db);
  EXPECT_EQ(db.error().message, "未打开账套，请先选择账套");
  EXPECT_EQ(error_text(current_book_entry(data_dir())), "未打开账套");
  EXPECT_EQ(error_text(company_info()), "未打开账套，请先选择账套");
  EXPECT_TRUE(psiCloseCurrentDB());
}

TEST_F(BookRegistryTest, CreateNumbersBooksAndNamesTheirFiles) {
  // A fixed clock and time zone make created_at and last_opened into exact strings that the JSON
  // below can compare.
  ScopedClock clock([] { return std::chrono::system_clock::from_time_t(1767312245); });
  orlu::testing::ScopedTimeZone tz("CST-8");
  // An empty company name is refused before anything is written: the registry file still does not
  // exist afterwards.
  EXPECT_EQ(error_text(create_named_book(data_dir(), {"", "general"})), "公司名称不能为空");
  EXPECT_FALSE(fs::exists(data_dir() / "psi" / "tenants.json"));

  // The name is stored as given, spaces and slash included, while the file name drops the slash
  // and the outer spaces; the first book gets id 1 and code "001".
  auto first = create_named_book(data_dir(), {" 华东/贸易 ", ""});
  ASSERT_TRUE(succeeded(first));
  EXPECT_EQ(json_of(first), Json::parse(R"({"id":1,"code":"001","name":" 华东/贸易 ","db_file":"001_华东贸易.db",
      "industry_type":"general","created_at":"2026-01-02T08:04:05","last_opened":"2026-01-02T08:04:05"})"));
  EXPECT_TRUE(fs::is_regular_file(data_dir() / "psi" / "tenants" / "001_华东贸易.db"));
  EXPECT_EQ(open_id(), 0);  // creating does not open

  // A name with nothing usable for a file name falls back to "账套" after the code, while the entry
  // keeps the name as typed.
  EXPECT_EQ(create("<>", "eyewear").db_file, "002_账套.db");
  EXPECT_EQ(entry(2).name, "<>");
  EXPECT_EQ(entry(2).industry_type, "eyewear");
  // Twenty characters in, sixteen kept: the file-name part is cut after the code while the stored
  // name stays whole.
  EXPECT_EQ(create("一二三四五六七八九十一二三四五六七八九十").db_file, "003_一二三四五六七八九十一二三四五六.db");

  ASSERT_TRUE(delete_book(data_dir(), 3));
  // Id 3 was deleted, yet the next book gets 4, because last_tenant_id keeps the highest number
  // issued rather than the count of books.
  EXPECT_EQ(create("丙").id, 4);  // numbers are not reused
  auto cfg = psiLoadConfig(data_dir());
  EXPECT_EQ(cfg->last_tenant_id, 4);
  std::vector<std::int64_t> ids;
  for (const auto& t : cfg->tenants) ids.push_back(t.id);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2, 4}));
}

// A foreign file at 001_甲.db makes creation skip number 1 and take 2, leaving that file byte for
// byte; a stray journal beside 002_甲.db does not push the number further, and the new book opens
// with its own company name.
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
  ASSERT_TRUE(open_book(data_dir(), 2, ""));
  EXPECT_EQ(query_text("SELECT company_name FROM tenant_info"), "甲");
}

TEST_F(BookRegistryTest, AFailedCreationChangesNothing) {
  // A file where the books folder belongs makes the database creation fail, and the registry is
  // never written.
  write_text(data_dir() / "psi" / "tenants", "a file where the books folder belongs");
  auto bad = create_named_book(data_dir(), {"乙", ""});
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().message.starts_with("创建数据库失败: ")) << bad.error().message;
  EXPECT_FALSE(fs::exists(data_dir() / "psi" / "tenants.json"));
}

TEST_F(BookRegistryTest, OpenPublishesAMigratedBook) {
  orlu::testing::ScopedTimeZone tz("CST-8");
  PsiTenantMeta made = create("华东贸易", "eyewear");
  // The entry says eyewear while the current industry is general; opening sets it from the entry,
  // and it stays after closing.
  set_current_industry("general");
  // One day (86400 seconds) after the creation clock, so last_opened moves by a day in both the
  // answer and the stored entry.
  ScopedClock clock([] { return std::chrono::system_clock::from_time_t(1767312245 + 86400); });
  ::testing::internal::CaptureStdout();
  // The password is ignored for a book with no password_hash.
  auto opened = open_book(data_dir(), made.id, "ignored for a plain book");
  std::string log = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(opened) << error_text(opened);
  EXPECT_EQ(opened->last_opened, "2026-01-03T08:04:05");
  EXPECT_EQ(entry(made.id).last_opened, "2026-01-03T08:04:05");
  EXPECT_NE(log.find("[OpenTenant] 开始 id=1\n"), std::string::npos) << log;
  EXPECT_NE(log.find("[OpenTenant] 结束 id=1 用时 "), std::string::npos) << log;
  EXPECT_EQ(open_id(), made.id);
  EXPECT_EQ(currentIndustry(), "eyewear");
  // The count can only succeed if the migrations made this table while opening.
  EXPECT_EQ(query_text("SELECT COUNT(*) FROM pending_share_ack"), "0");  // migrated
  auto current = current_book_entry(data_dir());
  ASSERT_TRUE(succeeded(current));
  EXPECT_EQ(current->name, "华东贸易");

  ASSERT_TRUE(psiCloseCurrentDB());
  EXPECT_EQ(open_id(), 0);
  EXPECT_EQ(currentIndustry(), "eyewear");  // kept after closing
  EXPECT_EQ(error_text(open_book(data_dir(), 99, "")), "账套不存在");
}

// A missing file is reported without closing the book that was open, so its queries still answer.
TEST_F(BookRegistryTest, OpeningAMissingFileKeepsThePreviousBook) {
  PsiTenantMeta kept = create("甲");
  PsiTenantMeta gone = create("乙");
  fs::remove(file_of(gone.id));
  ASSERT_TRUE(open_book(data_dir(), kept.id, ""));
  auto missing = open_book(data_dir(), gone.id, "");
  EXPECT_FALSE(missing);
  EXPECT_EQ(error_text(missing), "数据库文件不存在");
  EXPECT_EQ(open_id(), kept.id);
  EXPECT_EQ(query_text("SELECT company_name FROM tenant_info"), "甲");

  Json list = json_of(list_books(data_dir()));
  EXPECT_FALSE(list["tenants"][0].contains("missing"));
  // The list works out missing on the fly for each entry; it is never written to the registry, as
  // the check after it shows.
  EXPECT_EQ(list["tenants"][1]["missing"], true);
  // No account is signed in yet, so the list reports account 0.
  EXPECT_EQ(list["current_account_id"], 0);
  EXPECT_FALSE(entry(gone.id).missing);  // never stored
}

// Unlike a missing file, a file that is no database fails only once opening has begun, and no book
// is left open, not even the previous one.
TEST_F(BookRegistryTest, AFileThatIsNoDatabaseFailsAndLeavesNoBookOpen) {
  PsiTenantMeta good = create("甲");
  PsiTenantMeta broken = create("乙");
  write_text(file_of(broken.id), std::string(4096, 'z'));
  ASSERT_TRUE(open_book(data_dir(), good.id, ""));
  auto r = open_book(data_dir(), broken.id, "");
  EXPECT_FALSE(r);
  EXPECT_TRUE(error_text(r).starts_with("打开数据库失败: ")) << error_text(r);
  EXPECT_EQ(open_id(), 0);
}

TEST_F(BookRegistryTest, ListClearsRememberedPasswordsAndAsksForTheAccount) {
  create("甲");
  auto cfg = *psiLoadConfig(data_dir());
  cfg.tenants[0].remembered_pwd = "plain";
  // Written by hand, as an older program left it.
  Json raw = cfg;
  // Put into the JSON directly, so the file on disk holds the field whatever the struct writes;
  // listing must drop it from both the answer and the file.
  raw["tenants"][0]["remembered_pwd"] = "plain";
  write_text(data_dir() / "psi" / "tenants.json", to_pretty_text(raw));

  ::testing::internal::CaptureStdout();
  Json list = json_of(list_books(data_dir()));
  std::string log = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("[ListTenants] 用时 "), std::string::npos) << log;
  EXPECT_FALSE(list["tenants"][0].contains("remembered_pwd"));
  EXPECT_EQ(read_file(data_dir() / "psi" / "tenants.json")->find("plain"), std::string::npos);

  std::int64_t account = sign_in_owner();
  // The list reports the signed-in account; when the cloud refuses /api/auth/me it reports 0.
  EXPECT_EQ(list_books(data_dir())->current_account_id, account);
  cloud_.script("/api/auth/me", orlu::testing::FakeReply::refuse("登录已过期"));
  EXPECT_EQ(list_books(data_dir())->current_account_id, 0);
}

TEST_F(BookRegistryTest, ClaimedBooksOpenOnlyForTheirOwner) {
  sign_in_owner("13900000001", "李四");
  // Two accounts sign in; the book is then claimed for the second one through a hand-saved
  // registry.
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
  // Each case clears the session and signs in afresh, so no login carries over from the case
  // before; a refusal names the claimer in claimed_by and leaves no book open.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cloud::clearSessionLocal();
    if (c.login != Login::kNone) {
      const char* phone = c.login == Login::kOwner ? "13900000002" : "13900000001";
      ASSERT_TRUE(cloud::owner_login(phone, "secret1").has_value());
    }
    std::optional<orlu::testing::ScopedCloudAddress> unreachable;
    // An address nothing listens on makes the cloud unreachable, so only the account signed in
    // last on this machine can be compared with the owner.
    if (c.offline) unreachable.emplace("http://127.0.0.1:9");
    (void)psiCloseCurrentDB();
    auto r = open_book(data_dir(), made.id, "");
    if (c.want.empty()) {
      EXPECT_TRUE(r) << error_text(r);
      EXPECT_EQ(open_id(), made.id);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(error_text(r), c.want);
      EXPECT_EQ(r.error().claimed_by, "张三");
      EXPECT_EQ(open_id(), 0);
    }
  }
}

TEST_F(BookRegistryTest, RenameMovesTheFileOfTheOpenBook) {
  PsiTenantMeta made = create("甲");
  ASSERT_TRUE(open_book(data_dir(), made.id, ""));
  exec("INSERT INTO product_unit (name) VALUES ('箱')");
  fs::path old_file = file_of(made.id);
  // The insert left a journal beside the file, so the rename must move or fold it, or rows would
  // be lost with the old name.
  ASSERT_TRUE(fs::exists(wal_path(old_file)));

  EXPECT_EQ(error_text(rename_book(data_dir(), made.id, "  ")), "账套名称不能为空");
  EXPECT_EQ(error_text(rename_book(data_dir(), 99, "乙")), "账套不存在");
  // Spaces are trimmed before comparing, so this is the current name and nothing changes.
  auto same = rename_book(data_dir(), made.id, " 甲 ");
  ASSERT_TRUE(succeeded(same));
  EXPECT_FALSE(same->changed);

  // A name that cleans to the same file name changes only the name.
  auto before = psiGetDB();
  // A different name that cleans to the same file name changes only the registry; the connection
  // object stays the very same, as the pointer comparison shows.
  auto quiet = rename_book(data_dir(), made.id, "甲?");
  ASSERT_TRUE(succeeded(quiet));
  EXPECT_TRUE(quiet->changed);
  EXPECT_EQ(quiet->entry.name, "甲?");
  EXPECT_EQ(quiet->entry.db_file, "001_甲.db");
  EXPECT_EQ(psiGetDB()->get(), before->get());

  // The open connection now points at the new path and still sees the row inserted before the
  // move.
  auto moved = rename_book(data_dir(), made.id, " 乙 ");
  ASSERT_TRUE(succeeded(moved));
  EXPECT_TRUE(moved->changed);
  EXPECT_EQ(moved->entry.name, "乙");
  EXPECT_EQ(moved->entry.db_file, "001_乙.db");
  EXPECT_EQ(entry(made.id).db_file, "001_乙.db");
  EXPECT_FALSE(fs::exists(old_file));
  EXPECT_FALSE(fs::exists(wal_path(old_file)));
  EXPECT_EQ(open_id(), made.id);
  EXPECT_EQ((*psiGetDB())->path(), (data_dir() / "psi" / "tenants" / "001_乙.db").string());
  EXPECT_EQ(query_text("SELECT name FROM product_unit WHERE name = '箱'"), "箱");

  // Another file under the new name is never overwritten; the book stays open.
  write_text(data_dir() / "psi" / "tenants" / "001_丙.db", "other");
  // A file already under the target name is a conflict: it keeps its content, the name stays 乙 and
  // the book stays open.
  auto refused = rename_book(data_dir(), made.id, "丙");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ErrorKind::conflict);
  EXPECT_TRUE(refused.error().message.starts_with("重命名数据库文件失败: ")) << refused.error().message;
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
    auto r = rename_book(data_dir(), made.id, name);
    EXPECT_FALSE(r) << name;
    EXPECT_EQ(error_text(r), "重命名失败: 账套数据库文件不存在，请先恢复或删除该账套");
    EXPECT_EQ(*read_file(psiTenantsConfigPath(data_dir())), registry);
  }
  EXPECT_FALSE(fs::exists(data_dir() / "psi" / "tenants" / "001_乙.db"));
}

TEST_F(BookRegistryTest, DeleteClosesTheOpenBookAndRemovesItsFiles) {
  PsiTenantMeta other = create("甲");
  PsiTenantMeta made = create("乙");
  EXPECT_EQ(error_text(delete_book(data_dir(), 99)), "账套不存在");
  ASSERT_TRUE(open_book(data_dir(), made.id, ""));
  fs::path file = file_of(made.id);
  // Deleting the open book closes it first, then removes the database with its -wal and -shm
  // files; last_tenant_id stays 2, so the number is not reused.
  EXPECT_TRUE(succeeded(delete_book(data_dir(), made.id)));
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
  ASSERT_TRUE(open_book(data_dir(), third.id, ""));
  ASSERT_TRUE(delete_book(data_dir(), other.id));
  EXPECT_EQ(open_id(), third.id);
}

// Whether a process holds an exclusive lock (open file description or flock)
// on `file` now.
bool locked_exclusively(const fs::path& file) {
  struct stat st {};
  // A file that does not exist, or an unreadable /proc/locks read as empty, both give false.
  if (::stat(file.c_str(), &st) != 0) return false;
  std::istringstream locks(read_file("/proc/locks").value_or(""));
  const std::string inode = ":" + std::to_string(st.st_ino);
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::string number, kind, advisory, mode, pid, device;
    // Each /proc/locks line begins with ordinal, kind, ADVISORY or MANDATORY, READ or WRITE, pid
    // and major:minor:inode; lines without six such fields are skipped.
    if (!(fields >> number >> kind >> advisory >> mode >> pid >> device)) continue;
    // Only the inode is matched, by the ":<inode>" ending of the device field; POSIX record locks
    // are not counted.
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
  ASSERT_TRUE(open_book(data_dir(), made.id, ""));
  ASSERT_TRUE(psiCloseCurrentDB());
  const fs::path lock_file = book_locks_dir(psiTenantsDir(data_dir())) / (std::to_string(made.id) + ".lock");
  // The renamed file is in place; the registry names it once the rename ends.
  fs::copy_file(old_file, new_file);

  // Holding the registry lock keeps the deletion from reading the registry until it is released
  // below.
  auto registry = psiLockConfig(data_dir());
  ASSERT_TRUE(registry);
  Status deleted;
  std::thread deleting([&] { deleted = delete_book(data_dir(), made.id); });
  // Once the book's lock file is write-locked, the deletion holds the book and is stopped at the
  // registry, so the registry can now be changed under it.
  ASSERT_TRUE(orlu::testing::wait_until([&] { return locked_exclusively(lock_file); }));
  auto cfg = psiLoadConfig(data_dir());
  ASSERT_TRUE(cfg);
  cfg->find(made.id)->db_file = new_file.filename().string();
  cfg->find(made.id)->name = "乙";
  // Saved while this thread still holds the registry lock, so the deletion will find the new file
  // name once it gets in.
  ASSERT_TRUE(psiSaveConfig(data_dir(), *cfg));
  std::error_code ignored;
  fs::remove(old_file, ignored);
  { auto released = std::move(*registry); }
  deleting.join();

  EXPECT_TRUE(succeeded(deleted));
  // The deletion must use the file name it reads after taking the book, not the one it saw before.
  EXPECT_FALSE(fs::exists(new_file)) << "the renamed file is left behind, listed nowhere";
  EXPECT_FALSE(fs::exists(old_file));
  EXPECT_EQ(psiLoadConfig(data_dir())->find(made.id), nullptr);
}

TEST_F(BookRegistryTest, CompanyProfile) {
  PsiTenantMeta made = create("华东贸易");
  ASSERT_TRUE(open_book(data_dir(), made.id, ""));
  // A new book's profile starts from its company name, with the other fields empty strings.
  Json first = json_of(company_info());
  EXPECT_EQ(first["company_name"], "华东贸易");
  EXPECT_EQ(first["address"], "");

  exec("DELETE FROM tenant_info");
  Json empty = json_of(company_info());
  EXPECT_EQ(empty, Json(PsiCompanyInfo{}));
  // With no row at all, the profile is the default struct, eleven keys, one for each field of the
  // initializer below.
  EXPECT_EQ(empty.size(), 11u);

  PsiCompanyInfo info{"华东贸易有限公司", "上海市", "021-1234", "李四", "L-1", "T-2", "王五",
                      "工商银行",         "6222",   "a@b.c",    "备注"};
  EXPECT_TRUE(succeeded(save_company_info(info)));
  EXPECT_EQ(json_of(company_info()), Json(info));
  EXPECT_EQ(query_text("SELECT COUNT(*) FROM tenant_info"), "1");
  // Saving the profile never renames the book in the registry.
  EXPECT_EQ(entry(made.id).name, "华东贸易");  // the registry keeps its name

  // The first row is the one kept.
  exec("INSERT INTO tenant_info (company_name, address) VALUES ('第二', '别处')");
  info.address = "北京市";
  // With two rows, saving updates only the first; the second keeps its address.
  ASSERT_TRUE(save_company_info(info));
  EXPECT_EQ(company_info()->address, "北京市");
  EXPECT_EQ(query_text("SELECT address FROM tenant_info WHERE company_name = '第二'"), "别处");
}

}  // namespace
}  // namespace orlu::books
