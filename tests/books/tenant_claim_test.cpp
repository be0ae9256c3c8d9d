// Claiming a book for the signed-in account and releasing it, against the
// local fake of the cloud service: the refusals that come before any
// request, the sealed state a claim leaves, a release that keeps what the
// open book saved, injected failures, a process killed at every step, and a
// second process that holds the book.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/files.h"
#include "books/book_file_change.h"
#include "books/book_lifecycle.h"
#include "books/book_lock.h"
#include "books/book_password.h"
#include "books/book_recovery.h"
#include "books/current_book.h"
#include "books/tenant_claim.h"
#include "cloud/session.h"
#include "support/book_registry_fixture.h"
#include "support/child_process.h"

namespace orlu::books {
namespace {

namespace fs = std::filesystem;
using orlu::testing::BookRegistryTest;
using orlu::testing::Child;
using orlu::testing::error_text;
using orlu::testing::FakeReply;
using orlu::testing::json_of;
using orlu::testing::KillCase;
using orlu::testing::succeeded;
using orlu::testing::wait_until;
using orlu::testing::write_text;

constexpr const char* kPassword = "口令1234";

// The text a user reads of a refused claim; "" when the claim went through.
std::string error_text(const ClaimOutcome& claimed) {
  // Empty when the claim went through; otherwise the user-facing text of the refusal's error. This
  // overload exists because a claim outcome carries more than the error, such as `need_password`,
  // which the refusal test checks separately.
  return claimed ? std::string() : user_text(claimed.error().error);
}

// An unset variable reads as an empty string. That is how the child test tells that it is running
// as an ordinary test and skips.
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v == nullptr ? "" : v;
}

// Inserts into whichever book is currently open, so a book must be open first. A failed ASSERT
// here returns only from this helper, and the calling test goes on with the failure recorded.
void save_order(const std::string& order_no) {
  auto db = psiGetDB();
  ASSERT_TRUE(db);
  ASSERT_TRUE((*db)->Exec("INSERT INTO sales_order (order_no, order_date) VALUES (?, '2026-12-14')", {order_no}));
}

// A plain SQLite file starts with the 15 bytes "SQLite format 3". A sealed file, a missing file or
// one shorter than 15 bytes all read as false, because the read itself fails.
bool plain_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string head(15, '\0');
  return in.read(head.data(), 15) && head == "SQLite format 3";
}

// Sets an environment variable while the object lives.
class ScopedEnv {
 public:
  // Overwrites any existing value. The destructor unsets the variable rather than restoring an
  // earlier value, so the variable is absent after the block even if it was set before.
  ScopedEnv(const char* name, const char* value) : name_(name) { ::setenv(name, value, 1); }
  ~ScopedEnv() { ::unsetenv(name_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Keeps only the pointer, so the name must outlive the object; every caller here passes a string
  // literal.
  const char* name_;
};

// The child side: opens the book (with ORLU_CHILD_PASSWORD), saves the order
// 子进程 and then
//  hold: writes "opened" and keeps the book open;
//  claim / release: claims or releases the book, writes "claimed" or
//    "released" (the error's text when refused) and ends with SIGKILL
//    (ORLU_BOOKS_KILL_AT stops it earlier).
TEST(TenantClaimChild, Run) {
  // The mode comes from the parent's environment. Without it this test does nothing when the suite
  // is run directly.
  const std::string mode = env("ORLU_CLAIM_CHILD");
  if (mode.empty()) GTEST_SKIP() << "runs only as a child process of the claim tests";
  const fs::path data = env("ORLU_CHILD_DATA");
  const fs::path ready = env("ORLU_CHILD_READY");
  const std::int64_t id = std::stoll(env("ORLU_CHILD_BOOK"));
  const std::string password = env("ORLU_CHILD_PASSWORD");
  // Every mode first opens the book, with kPassword for a sealed book and "" for a plain one. It
  // then saves the order 子进程, which the parent later expects to find after recovery.
  auto opened = open_book(data, id, password);
  ASSERT_TRUE(opened) << error_text(opened);
  save_order("子进程");
  // Hold mode never returns, so the book stays open in this process until the process is ended
  // from outside.
  if (mode == "hold") {
    write_text(ready, "opened");
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  std::string answer;
  if (mode == "claim") {
    auto claimed = claim_book(data, id, kPassword);
    // The outer result is the refusal. An inner value that is empty means the account owned the
    // book already, so only a new claim reports "claimed".
    answer = claimed ? (*claimed ? "claimed" : "owned already") : error_text(claimed);
  } else {
    auto released = release_book_claim(data, id, kPassword);
    answer = released ? "released" : error_text(released);
  }
  // The answer is written before the process kills itself without closing the book. The parent
  // therefore finds a book left open, either with the change done or cut short when
  // ORLU_BOOKS_KILL_AT fires earlier.
  write_text(ready, answer);
  ::raise(SIGKILL);
}

// Tests of claiming and releasing books, run on the registry fixture with the fake cloud service
// in `cloud_`.
class TenantClaimTest : public BookRegistryTest {
 protected:
  // A plain book with the order 之前 and, when `with_password`, the password.
  PsiTenantMeta make_book(bool with_password = true, const std::string& name = "甲") {
    // The order 之前 is saved and the book closed before any password is set. Every later check can
    // then look for 之前 as the data that existed before a claim.
    PsiTenantMeta made = create(name);
    EXPECT_TRUE(open_book(data_dir(), made.id, ""));
    save_order("之前");
    EXPECT_TRUE(psiCloseCurrentDB());
    if (with_password) {
      auto cfg = psiLoadConfig(data_dir());
      EXPECT_TRUE(cfg);
      auto hash = hash_book_password(kPassword);
      EXPECT_TRUE(hash);
      // Only the registry gets the hash; the file stays plain. This gives a book that has a
      // password but is not sealed, which is the state a claim starts from.
      cfg->find(made.id)->password_hash = *hash;
      save(*cfg);
    }
    // Reads the entry again so the caller sees the saved password hash.
    return entry(made.id);
  }
  // A book claimed by the signed-in account.
  PsiTenantMeta claimed_book() {
    PsiTenantMeta book = make_book();
    // Needs a signed-in account; the tests call sign_in_owner before using this helper.
    auto r = claim_book(data_dir(), book.id, kPassword);
    EXPECT_TRUE(r) << error_text(r);
    return entry(book.id);
  }
  // How many requests the fake cloud service has received at this path.
  std::size_t requests(const char* path) { return cloud_.received(path).size(); }
  // The orders of the open book, in order of saving.
  std::string orders() { return query_text("SELECT group_concat(order_no, ',') FROM sales_order ORDER BY id"); }
  // Opens the book as its registry entry says and answers its orders.
  std::string orders_after_opening(std::int64_t id) {
    // Before opening, checks that the book is consistent. No change is pending, the registry's
    // sealed state matches whether the file header is plain, no side file is left over, and a
    // sealed book refuses the empty password.
    PsiTenantMeta now = entry(id);
    EXPECT_TRUE(now.pending.is_null());
    EXPECT_EQ(now.sealed(), !plain_file(file_of(id))) << "the registry and the file disagree";
    EXPECT_FALSE(fs::exists(side_file_path(file_of(id))));
    if (now.sealed()) {
      EXPECT_FALSE(open_book(data_dir(), id, ""));
    }
    auto opened = open_book(data_dir(), id, now.sealed() ? kPassword : "");
    EXPECT_TRUE(opened) << error_text(opened);
    // Returns early so that no query runs without an open book. The "" then fails the caller's
    // comparison.
    if (!opened) return "";
    std::string found = orders();
    EXPECT_TRUE(psiCloseCurrentDB());
    return found;
  }
  // The child's environment, with the mode under ORLU_CLAIM_CHILD.
  std::vector<std::string> child_env(const std::string& mode, std::int64_t id, const std::string& password) {
    return child_env_of("ORLU_CLAIM_CHILD", mode, id, password);
  }
};

TEST_F(TenantClaimTest, RefusalsComeBeforeAnyRequestAndChangeNothing) {
  PsiTenantMeta book = make_book();
  PsiTenantMeta bare = make_book(false, "乙");
  struct Case {
    const char* name;
    std::int64_t id;
    const char* password;
    std::string message;
  };
  // Before anyone signs in, the first refusal is the request to log in.
  EXPECT_EQ(error_text(claim_book(data_dir(), book.id, kPassword)), "请先登录账号");
  const std::int64_t me = sign_in_owner("13800000000", "小店");
  // Each case is refused with its own message. need_password is set only for the book that has no
  // password, which is checked at the next-but-one step.
  for (const Case& c : {Case{"no such book", 999, kPassword, "账套不存在"},
                        Case{"no password", bare.id, kPassword, "请先为该账套设置密码，再进行认领"},
                        Case{"empty password", book.id, "", "认领需要输入账套密码"},
                        Case{"wrong password", book.id, "错的1234", "账套密码错误"}}) {
    SCOPED_TRACE(c.name);
    auto r = claim_book(data_dir(), c.id, c.password);
    ASSERT_FALSE(r);
    EXPECT_EQ(error_text(r), c.message);
    EXPECT_EQ(r.error().need_password, c.id == bare.id);
  }

  // A plain file whose owner record names another account.
  struct Owner {
    const char* nickname;
    const char* phone;
    const char* shown;
  };
  for (const Owner& o :
       {Owner{"别人", "13911112222", "别人"}, Owner{"", "13911112222", "13911112222"}, Owner{"", "", "其他账号"}}) {
    SCOPED_TRACE(o.shown);
    // Writes an owner record naming another account (me + 100) into the still-plain file. The name
    // shown falls back from nickname to phone to a generic label, as the three cases trace.
    ASSERT_TRUE(writeEmbeddedOwner(file_of(book.id), me + 100, o.nickname, o.phone, "2026-01-01T00:00:00"));
    EXPECT_EQ(error_text(claim_book(data_dir(), book.id, kPassword)),
              std::string("该账套已归属「") + o.shown + "」，无法认领。如有疑问请联系账套所有人。");
  }
  // An entry owned by another account.
  auto cfg = psiLoadConfig(data_dir());
  ASSERT_TRUE(cfg);
  // Now the registry also names another account. The refusal expected is the one quoting the
  // registry's nickname.
  cfg->find(book.id)->owner_account_id = me + 100;
  cfg->find(book.id)->owner_nickname = "别人";
  save(*cfg);
  EXPECT_EQ(error_text(claim_book(data_dir(), book.id, kPassword)), "该账套已被「别人」认领，无法重复认领");

  // After every refusal above, no activate request was sent and the file is still plain. The entry
  // is not encrypted, and the file's owner record is the last one written by the test.
  EXPECT_EQ(requests("/api/tenant/activate"), 0U);
  EXPECT_TRUE(plain_file(file_of(book.id)));
  EXPECT_FALSE(entry(book.id).encrypted);
  EXPECT_EQ(readEmbeddedOwner(file_of(book.id)).account_id, me + 100);
}

TEST_F(TenantClaimTest, AClaimSealsTheOpenBookUnderItsPasswordAndNamesTheOwner) {
  const std::int64_t me = sign_in_owner("13800000000", "小店");
  PsiTenantMeta book = make_book();
  ASSERT_TRUE(open_book(data_dir(), book.id, ""));
  save_order("打开后");

  // The claim is made while the book is open with an unsaved-in-file order added after opening.
  auto r = claim_book(data_dir(), book.id, kPassword);
  ASSERT_TRUE(r) << error_text(r);
  ASSERT_TRUE(r->has_value()) << "claimed now, not owned already";
  // A successful claim leaves no book open.
  EXPECT_EQ(psiCurrentTenantID(), 0);
  PsiTenantMeta now = entry(book.id);
  EXPECT_EQ((*r)->enc_salt, now.enc_salt);
  EXPECT_EQ(now.owner_account_id, me);
  EXPECT_EQ(now.owner_nickname, "小店");
  // claimed_at is recorded as a 19-character text.
  EXPECT_EQ(now.claimed_at.size(), 19U);
  EXPECT_TRUE(now.encrypted);
  // The salt is 64 lowercase hex characters, and it matches the salt in the returned entry.
  ASSERT_EQ(now.enc_salt.size(), 64U);
  EXPECT_EQ(now.enc_salt.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_FALSE(plain_file(file_of(book.id)));
  // Reading the embedded owner of a sealed file gives account 0. The owner record is checked
  // inside the opened book instead.
  EXPECT_EQ(readEmbeddedOwner(file_of(book.id)).account_id, 0) << "a sealed file reads as unowned";

  // The activate request names the product, the book's local number as text, the book's name and a
  // non-empty device id.
  auto sent = cloud_.last("/api/tenant/activate");
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->json().at("product_code"), "psi");
  EXPECT_EQ(sent->json().at("tenant_local_id"), std::to_string(book.id));
  EXPECT_EQ(sent->json().at("tenant_name"), "甲");
  EXPECT_FALSE(sent->json().at("device_id").get<std::string>().empty());

  EXPECT_EQ(error_text(open_book(data_dir(), book.id, "")), "该账套已加密，请输入密码");
  ASSERT_TRUE(open_book(data_dir(), book.id, kPassword));
  // Both the order from before and the one saved while the book was open survived the sealing.
  EXPECT_EQ(orders(), "之前,打开后");
  EXPECT_EQ(query_text("SELECT owner_account_id || ',' || owner_nickname || ',' || owner_phone FROM tenant_owner"),
            std::to_string(me) + ",小店,13800000000");
  ASSERT_TRUE(psiCloseCurrentDB());

  // Claiming it again changes nothing and asks nothing.
  const std::string sealed_bytes = *read_file(file_of(book.id));
  auto again = claim_book(data_dir(), book.id, kPassword);
  ASSERT_TRUE(again) << error_text(again);
  EXPECT_FALSE(again->has_value()) << "owned already: no entry";
  EXPECT_EQ(*read_file(file_of(book.id)), sealed_bytes);
  EXPECT_EQ(entry(book.id).enc_salt, now.enc_salt);
  EXPECT_EQ(requests("/api/tenant/activate"), 1U);
}

TEST_F(TenantClaimTest, ReleasingTheOpenSealedBookKeepsWhatItSaved) {
  sign_in_owner();
  PsiTenantMeta book = claimed_book();
  ASSERT_TRUE(open_book(data_dir(), book.id, kPassword));
  save_order("打开后");

  // An empty password and a wrong one get different messages. Neither closes the open book,
  // unseals the file or sends a release request.
  for (const char* wrong : {"", "错的1234"}) {
    auto r = release_book_claim(data_dir(), book.id, wrong);
    EXPECT_FALSE(r);
    EXPECT_EQ(error_text(r), *wrong ? "账套密码错误" : "释放需要输入账套密码以解密数据库");
  }
  EXPECT_EQ(psiCurrentTenantID(), book.id);
  EXPECT_FALSE(plain_file(file_of(book.id)));
  EXPECT_EQ(requests("/api/tenant/release"), 0U);

  // A successful release closes the book and clears the owner, the claim time and the salt. It
  // keeps the password hash and leaves a plain file holding both orders.
  ASSERT_TRUE(succeeded(release_book_claim(data_dir(), book.id, kPassword)));
  EXPECT_EQ(psiCurrentTenantID(), 0);
  PsiTenantMeta now = entry(book.id);
  EXPECT_EQ(now.owner_account_id, 0);
  EXPECT_TRUE(now.owner_nickname.empty());
  EXPECT_TRUE(now.claimed_at.empty());
  EXPECT_FALSE(now.encrypted);
  EXPECT_TRUE(now.enc_salt.empty());
  EXPECT_FALSE(now.password_hash.empty());
  EXPECT_TRUE(plain_file(file_of(book.id)));
  EXPECT_EQ(readEmbeddedOwner(file_of(book.id)).account_id, 0);
  EXPECT_EQ(cloud_.last("/api/tenant/release")->json().at("tenant_local_id"), std::to_string(book.id));
  EXPECT_EQ(orders_after_opening(book.id), "之前,打开后");
  // No temporary files remain in the data folder after the release.
  EXPECT_TRUE(temp_files().empty());

  // Another account may now claim it.
  cloud::clearSessionLocal();
  sign_in_owner("13700000000", "隔壁");
  EXPECT_TRUE(claim_book(data_dir(), book.id, kPassword));
}

TEST_F(TenantClaimTest, ReleaseRefusalsKeepTheBookClaimed) {
  PsiTenantMeta book = make_book();
  const std::int64_t me = sign_in_owner();
  // The refusals come in order: a book that was never claimed, a claim held by another account (me
  // + 1), then no login. None of them sends a request or unseals the book.
  EXPECT_EQ(error_text(release_book_claim(data_dir(), book.id, kPassword)), "该账套未被认领");
  book = claimed_book();
  auto cfg = psiLoadConfig(data_dir());
  ASSERT_TRUE(cfg);
  cfg->find(book.id)->owner_account_id = me + 1;
  save(*cfg);
  EXPECT_EQ(error_text(release_book_claim(data_dir(), book.id, kPassword)), "只有认领者才能释放该账套");
  cfg->find(book.id)->owner_account_id = me;
  save(*cfg);
  cloud::clearSessionLocal();
  EXPECT_EQ(error_text(release_book_claim(data_dir(), book.id, kPassword)), "请先登录账号");
  EXPECT_EQ(requests("/api/tenant/release"), 0U);
  EXPECT_TRUE(entry(book.id).sealed());
}

// A claim recorded in the registry and in the file but never sealed. Its release needs no password
// and leaves the file's bytes, including its owner record, unchanged.
TEST_F(TenantClaimTest, AnUnsealedClaimIsReleasedWithoutPasswordAndTheFileUntouched) {
  const std::int64_t me = sign_in_owner();
  PsiTenantMeta book = make_book();
  ASSERT_TRUE(writeEmbeddedOwner(file_of(book.id), me, "小店", "13800000000", "2026-01-01T00:00:00"));
  auto cfg = psiLoadConfig(data_dir());
  ASSERT_TRUE(cfg);
  cfg->find(book.id)->owner_account_id = me;
  cfg->find(book.id)->owner_nickname = "小店";
  save(*cfg);
  const std::string before = *read_file(file_of(book.id));

  ASSERT_TRUE(succeeded(release_book_claim(data_dir(), book.id, "")));
  EXPECT_EQ(entry(book.id).owner_account_id, 0);
  EXPECT_EQ(*read_file(file_of(book.id)), before);
  EXPECT_EQ(readEmbeddedOwner(file_of(book.id)).account_id, me);
}

TEST_F(TenantClaimTest, InjectedFailuresLeaveABookThatOpensWithItsData) {
  sign_in_owner();
  {
    SCOPED_TRACE("registry save after sealing");
    PsiTenantMeta book = make_book(true, "注册表");
    // Makes the registry save of the change intent fail. The claim is then refused, and the book
    // stays plain, unowned and holding 之前.
    ScopedEnv failing("ORLU_BOOKS_FAIL_AT", "intent-save");
    auto r = claim_book(data_dir(), book.id, kPassword);
    EXPECT_FALSE(r);
    EXPECT_EQ(error_text(r), "保存配置失败: 磁盘写入失败");
    EXPECT_FALSE(entry(book.id).sealed());
    EXPECT_EQ(entry(book.id).owner_account_id, 0);
    EXPECT_EQ(readEmbeddedOwner(file_of(book.id)).account_id, 0);
    EXPECT_EQ(orders_after_opening(book.id), "之前");
  }
  {
    SCOPED_TRACE("release refused after decryption");
    PsiTenantMeta book = claimed_book();
    // The fake service refuses the release after the local decryption step. The book must still be
    // sealed and owned afterwards.
    cloud_.script("/api/tenant/release", FakeReply::refuse("服务维护中"));
    auto r = release_book_claim(data_dir(), book.id, kPassword);
    cloud_.clear_scripts();
    EXPECT_FALSE(r);
    EXPECT_EQ(error_text(r), "服务维护中");
    EXPECT_TRUE(entry(book.id).sealed());
    EXPECT_GT(entry(book.id).owner_account_id, 0);
    EXPECT_EQ(orders_after_opening(book.id), "之前");
  }
  {
    SCOPED_TRACE("release with the registry unsaved");
    PsiTenantMeta book = claimed_book();
    // When the registry save fails, the release leaves the book sealed.
    ScopedEnv failing("ORLU_BOOKS_FAIL_AT", "intent-save");
    auto r = release_book_claim(data_dir(), book.id, kPassword);
    EXPECT_EQ(error_text(r), "保存配置失败: 磁盘写入失败");
    EXPECT_TRUE(entry(book.id).sealed());
    EXPECT_EQ(orders_after_opening(book.id), "之前");
  }
  {
    SCOPED_TRACE("working copy that cannot be sealed back");
    PsiTenantMeta book = claimed_book();
    ASSERT_TRUE(open_book(data_dir(), book.id, kPassword));
    save_order("打开后");
    // A non-empty directory at the file's path plus ".tmp" keeps the working copy from being
    // sealed back. The release then fails before any request is sent.
    const fs::path block = file_of(book.id).string() + ".tmp";
    fs::create_directories(block);
    write_text(block / "keeps-the-folder");
    cloud_.clear_received();
    ::testing::internal::CaptureStdout();
    auto r = release_book_claim(data_dir(), book.id, kPassword);
    (void)::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(r);
    EXPECT_TRUE(error_text(r).starts_with("解密数据库失败: 重新加密失败: ")) << error_text(r);
    // After the failure, the book is still open on its working copy with both orders. Removing the
    // blocking directory lets the same release succeed.
    EXPECT_EQ(psiCurrentTenantID(), book.id) << "the book stays open on its working copy";
    EXPECT_EQ(orders(), "之前,打开后");
    EXPECT_EQ(requests("/api/tenant/release"), 0U);
    fs::remove_all(block);
    EXPECT_TRUE(succeeded(release_book_claim(data_dir(), book.id, kPassword)));
    EXPECT_EQ(orders_after_opening(book.id), "之前,打开后");
  }
}

TEST_F(TenantClaimTest, ASecondProcessHoldingTheBookIsRefusedAndKeepsItsOrders) {
  sign_in_owner();
  for (bool sealed : {false, true}) {
    SCOPED_TRACE(sealed ? "release of a sealed book" : "claim of a plain book");
    // Removes the answer left by the previous round, so wait_ready reads only this holder's
    // answer.
    fs::remove(ready());
    PsiTenantMeta book = sealed ? claimed_book() : make_book(true, "乙");
    const std::string before = *read_file(file_of(book.id));
    {
      Child holder("TenantClaimChild.Run", child_env("hold", book.id, sealed ? kPassword : ""));
      ASSERT_TRUE(holder.started());
      ASSERT_EQ(wait_ready(), "opened");
      cloud_.clear_received();
      const std::string refusal = sealed ? error_text(release_book_claim(data_dir(), book.id, kPassword))
                                         : error_text(claim_book(data_dir(), book.id, kPassword));
      // While another process holds the book, both claim and release are refused before any
      // request. The sealed state and the sealed file's bytes are unchanged.
      EXPECT_EQ(refusal, kBookHeldElsewhere);
      EXPECT_TRUE(cloud_.received("/api/tenant/activate").empty());
      EXPECT_TRUE(cloud_.received("/api/tenant/release").empty());
      EXPECT_EQ(entry(book.id).sealed(), sealed);
      if (sealed) {
        EXPECT_EQ(*read_file(file_of(book.id)), before);
      }
    }
    // Recovery runs once the holder is gone. The holder's order 子进程 must then be in the book
    // alongside 之前.
    recover_books(data_dir());
    EXPECT_EQ(orders_after_opening(book.id), "之前,子进程");
  }
}

TEST_F(TenantClaimTest, TheCurrentAccountIsZeroWithoutALogin) {
  // Without a login, or after the tokens are revoked, only account_id 0 is reported.
  EXPECT_EQ(json_of(current_account()), (Json{{"account_id", 0}}));
  const std::int64_t me = sign_in_owner("13800000000", "小店");
  EXPECT_EQ(json_of(current_account()), (Json{{"account_id", me}, {"nickname", "小店"}, {"phone", "13800000000"}}));
  cloud_.revoke_tokens();
  EXPECT_EQ(json_of(current_account()), (Json{{"account_id", 0}}));
}

TEST_F(TenantClaimTest, TheOpeningFinishesAClaimOrReleaseCutShortAfterItsIntent) {
  sign_in_owner();
  for (const char* op : {"claim", "release"}) {
    SCOPED_TRACE(op);
    fs::remove(ready());
    const bool claim = std::string(op) == "claim";
    PsiTenantMeta book = claim ? make_book(true, "丁") : claimed_book();
    auto extra = child_env(op, book.id, claim ? "" : kPassword);
    // Each child dies right after the change intent is saved. The registry then has a pending
    // change and a side file exists.
    extra.push_back("ORLU_BOOKS_KILL_AT=intent-saved");
    {
      Child child("TenantClaimChild.Run", extra);
      ASSERT_TRUE(child.started());
      ASSERT_TRUE(child.killed());
    }
    ASSERT_FALSE(entry(book.id).pending.is_null());
    ASSERT_TRUE(fs::exists(side_file_path(file_of(book.id))));
    // No start-up recovery ran: the opening itself finishes the change.
    if (claim) {
      // For a claim cut short, the book already refuses the empty password.
      EXPECT_EQ(error_text(open_book(data_dir(), book.id, "")), "该账套已加密，请输入密码");
    }
    // Opening with the password finishes the change without recovery. Afterwards nothing is
    // pending, and the sealed state, owner and file header all match the operation.
    auto opened = open_book(data_dir(), book.id, kPassword);
    ASSERT_TRUE(opened) << error_text(opened);
    EXPECT_EQ(orders(), "之前,子进程");
    ASSERT_TRUE(psiCloseCurrentDB());
    PsiTenantMeta now = entry(book.id);
    EXPECT_TRUE(now.pending.is_null());
    EXPECT_EQ(now.sealed(), claim);
    EXPECT_EQ(now.owner_account_id > 0, claim);
    EXPECT_EQ(plain_file(file_of(book.id)), !claim);
  }
}

// Runs LeavesABookThatOpensWithAllItsOrders once for each kill step listed in the instantiation
// below.
class ClaimKillTest : public TenantClaimTest, public ::testing::WithParamInterface<KillCase> {};

// Whatever step the process dies at, the next start leaves a book whose
// registry entry and file agree, that opens (with its password when sealed)
// with every order the killed process committed.
TEST_P(ClaimKillTest, LeavesABookThatOpensWithAllItsOrders) {
  const KillCase c = GetParam();
  sign_in_owner();
  const bool claim = std::string(c.op) == "claim";
  PsiTenantMeta book = claim ? make_book() : claimed_book();
  auto extra = child_env(c.op, book.id, claim ? "" : kPassword);
  extra.push_back(std::string("ORLU_BOOKS_KILL_AT=") + c.step);
  {
    Child child("TenantClaimChild.Run", extra);
    ASSERT_TRUE(child.started());
    EXPECT_TRUE(child.killed());
  }
  // kills_after_answer tells whether the child got to write its answer before dying. Only then
  // must the answer file exist and read "claimed" or "released".
  if (!orlu::testing::kills_after_answer(c)) {
    EXPECT_FALSE(fs::exists(ready())) << read_file(ready()).value_or("");
  } else {
    EXPECT_EQ(read_file(ready()).value_or(""), claim ? "claimed" : "released");
  }

  // After the kill, recovery runs, and the book must open with both orders and leave no temporary
  // files.
  recover_books(data_dir());
  EXPECT_EQ(orders_after_opening(book.id), "之前,子进程");
  EXPECT_TRUE(temp_files().empty());
}

INSTANTIATE_TEST_SUITE_P(EveryStep, ClaimKillTest,
                         ::testing::Values(KillCase{"claim", "claim-accepted"}, KillCase{"claim", "owner-written"},
                                           KillCase{"claim", "side-written"}, KillCase{"claim", "intent-saved"},
                                           KillCase{"claim", "file-replaced"}, KillCase{"claim", "entry-saved"},
                                           KillCase{"claim", "never"}, KillCase{"release", "release-closed"},
                                           KillCase{"release", "release-decrypted"},
                                           KillCase{"release", "release-reported"}, KillCase{"release", "side-written"},
                                           KillCase{"release", "intent-saved"}, KillCase{"release", "file-replaced"},
                                           KillCase{"release", "entry-saved"}, KillCase{"release", "never"}),
                         [](const auto& info) {
                           // Test names may not contain hyphens, so the step's hyphens become
                           // underscores. For example, claim with claim-accepted is named
                           // claim_claim_accepted.
                           std::string name = std::string(info.param.op) + "_" + info.param.step;
                           for (char& ch : name) {
                             if (ch == '-') ch = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace orlu::books
