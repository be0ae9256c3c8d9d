// A disk that fails the nth write or flush (n = 1, 2, … until the operation
// gets through) during an order approval, the sealing back of a sealed book
// and a manual backup: every failure is answered as one, the book afterwards
// holds what it held before, and no half-written file takes a final name.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "base/files.h"
#include "books/book_lifecycle.h"
#include "books/book_password.h"
#include "books/book_recovery.h"
#include "books/current_book.h"
#include "books/manual_backup.h"
#include "books/sealed_file.h"
#include "core/orders/purchase_orders.h"
#include "db/database.h"
#include "platform/stand_ins.h"
#include "support/book_registry_fixture.h"
#include "support/child_process.h"
#include "support/faulty_disk.h"
#include "support/order_fixture.h"
#include "support/typed_result.h"

namespace orlu::books {
namespace {

namespace fs = std::filesystem;
using orlu::testing::BookRegistryTest;
using orlu::testing::error_text;
using orlu::testing::FaultyDisk;
using orlu::testing::succeeded;

// No operation here needs more writes and flushes than this; reaching it
// means the loop never got through.
constexpr std::int64_t kMaxSteps = 2000;
// The faults a backup gets past, tried one in this many.
constexpr std::int64_t kStrideAfterTheBackup = 16;

std::string value_text(const db::Value& v) {
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return "NULL";
        } else if constexpr (std::is_same_v<T, std::string>) {
          return "'" + x + "'";
        } else if constexpr (std::is_same_v<T, db::Blob>) {
          return fmt::format("blob[{}]", x.size());
        } else {
          return fmt::format("{}", x);
        }
      },
      v.variant());
}

// Every row of every table, in an order that does not depend on the pages.
std::string dump(db::Queryer& q) {
  auto tables = q.Query("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
  if (!tables) return "dump failed: " + tables.error().message;
  std::string out;
  for (const auto& table : *tables) {
    const std::string name = table.get_text(0);
    auto rows = q.Query(fmt::format("SELECT * FROM \"{}\"", name));
    if (!rows) return "dump failed: " + rows.error().message;
    std::vector<std::string> lines;
    for (const auto& row : *rows) {
      std::string line;
      for (const auto& v : row.values()) line += value_text(v) + "|";
      lines.push_back(std::move(line));
    }
    std::sort(lines.begin(), lines.end());
    out += name + ":\n";
    for (const auto& line : lines) out += "  " + line + "\n";
  }
  return out;
}

std::string dump_open_book() {
  auto ref = current_book_ref();
  if (!ref.db) return "no open book";
  return dump(*ref.db);
}

// A database file as it reads when opened on its own.
std::string dump_file(const fs::path& file) {
  auto db = db::Database::open_read_only(file.string());
  if (!db) return "open failed: " + db.error().message;
  auto check = (*db)->QueryRow("PRAGMA integrity_check");
  std::string out = check && *check ? (*check)->get_text(0) + "\n" : "integrity_check failed\n";
  out += dump(**db);
  (*db)->close();
  return out;
}

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class IoFaultTest : public BookRegistryTest {
 protected:
  std::int64_t open_book(const std::string& password) {
    auto made = create("故障");
    if (!password.empty()) seal(made.id, password);
    EXPECT_TRUE(books::open_book(data_dir(), made.id, password));
    exec("CREATE TABLE IF NOT EXISTS probe (x TEXT)");
    exec("INSERT INTO probe VALUES ('before')");
    return made.id;
  }
  std::int64_t scalar_int(const std::string& sql) { return std::stoll(query_text(sql)); }

  FaultyDisk disk_;  // made before the book opens, so that every connection uses it
};

TEST_F(IoFaultTest, FailedApprovalLeavesTheBookAsItWas) {
  open_book("");
  exec("INSERT INTO product (code, name, track_stock) VALUES ('P1', '螺丝', 1)");
  const std::int64_t product = scalar_int("SELECT id FROM product WHERE code = 'P1'");
  const std::int64_t warehouse = scalar_int("SELECT id FROM warehouse ORDER BY is_default DESC, id LIMIT 1");
  auto db = current_book_ref().db;
  auto saved =
      core::save_purchase_order(*db, testing::purchase_order(warehouse, {testing::purchase_line(product, 3, 2.5)}));
  ASSERT_TRUE(succeeded(saved));
  const std::int64_t order = saved->row.id;

  std::int64_t failures = 0;
  bool through = false;
  for (std::int64_t n = 1; n < kMaxSteps && !through; ++n) {
    const std::string before = dump(*db);
    disk_.arm(n);
    auto r = core::approve_purchase_order(*db, order);
    disk_.disarm();
    if (!disk_.injected()) {
      ASSERT_TRUE(succeeded(r));
      through = true;
    } else if (!r) {
      ++failures;
      EXPECT_EQ(dump(*db), before) << "fault at write/sync " << n << ": " << error_text(r);
    } else {
      // A failure the operation got past: the order is approved all the same; undone for the next round.
      ASSERT_TRUE(succeeded(core::unapprove_purchase_order(*db, order)));
    }
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_TRUE(through);
  EXPECT_GT(failures, 0);
  EXPECT_EQ(std::stod(query_text(fmt::format("SELECT quantity FROM stock WHERE product_id = {}", product))), 3);

  // What the handle shows is what the file holds.
  const std::string now = dump(*db);
  const fs::path file = db->path();
  db.reset();
  ASSERT_TRUE(psiCloseCurrentDB());
  EXPECT_EQ(dump_file(file), "ok\n" + now);
}

TEST_F(IoFaultTest, FailedSealingBackKeepsTheStoredFileAndTheOpenBook) {
  const std::int64_t id = open_book("pw123456");
  const fs::path stored = file_of(id);
  const std::string sealed_at_start = *read_file(stored);
  std::string sealed_before = sealed_at_start;

  std::int64_t failures = 0;
  bool through = false;
  std::string before;
  for (std::int64_t n = 1; n < kMaxSteps && !through; ++n) {
    before = dump_open_book();
    disk_.arm(n);
    Status closed = psiCloseCurrentDB();
    disk_.disarm();
    if (!closed) {
      ASSERT_TRUE(disk_.injected()) << closed.error().message;
      ++failures;
      // The stored file is the one sealed before; the book stays open on its working copy.
      EXPECT_EQ(*read_file(stored), sealed_before) << "fault at write/sync " << n;
      EXPECT_FALSE(fs::exists(fs::path(stored.string() + ".tmp")));
      EXPECT_EQ(dump_open_book(), before) << "fault at write/sync " << n;
    } else {
      // Sealed back, perhaps past a failure it recovered from: the stored
      // file holds everything, and no working copy is left.
      through = !disk_.injected();
      EXPECT_TRUE(temp_files().empty()) << "fault at write/sync " << n;
      EXPECT_FALSE(fs::exists(fs::path(stored.string() + ".tmp")));
      ASSERT_TRUE(books::open_book(data_dir(), id, "pw123456"));
      EXPECT_EQ(dump_open_book(), before) << "fault at write/sync " << n;
      sealed_before = *read_file(stored);
      if (through) {
        ASSERT_TRUE(psiCloseCurrentDB());
      }
    }
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_TRUE(through);
  EXPECT_GT(failures, 0);
  EXPECT_TRUE(temp_files().empty());
  EXPECT_NE(*read_file(stored), sealed_at_start);
  ASSERT_TRUE(books::open_book(data_dir(), id, "pw123456"));
  EXPECT_EQ(dump_open_book(), before);
  EXPECT_EQ(query_text("SELECT x FROM probe"), "before");
}

// The background sealing back of an open sealed book on a disk that cannot
// take the sealed file: the failure and its reason stay reported (the main
// window shows them) until a later sealing succeeds.
TEST_F(IoFaultTest, AFailingSealingBackStaysReportedUntilALaterOneSucceeds) {
  open_book("pw123456");
  exec("INSERT INTO probe VALUES ('unsealed')");
  ASSERT_EQ(seal_back_failure(), "");
  ::testing::internal::CaptureStdout();
  disk_.fail_renames_from(1);
  start_background_seal_back(std::chrono::milliseconds(5));
  EXPECT_TRUE(orlu::testing::wait_until([] { return !seal_back_failure().empty(); }));
  // Later rounds fail as well: still reported.
  const std::int64_t failed = disk_.failed_renames();
  EXPECT_TRUE(orlu::testing::wait_until([&] { return disk_.failed_renames() > failed + 2; }));
  EXPECT_NE(seal_back_failure().find("Input/output error"), std::string::npos) << seal_back_failure();
  disk_.renames_work();
  EXPECT_TRUE(orlu::testing::wait_until([] { return seal_back_failure().empty(); }));
  stop_background_seal_back();
  (void)::testing::internal::GetCapturedStdout();
}

class IoFaultBackupTest : public IoFaultTest, public ::testing::WithParamInterface<bool> {};

TEST_P(IoFaultBackupTest, FailedBackupLeavesNoFileAndTheBookAsItWas) {
  const bool sealed = GetParam();
  open_book(sealed ? "pw123456" : "");
  const fs::path folder = tmp_dir() / "backups";
  fs::create_directories(folder);
  const fs::path target = folder / "备份.db";
  platform::ScriptedDialogs dialogs;

  std::int64_t failures = 0;
  bool through = false;
  std::string before;
  for (std::int64_t n = 1; n < kMaxSteps && !through; ++n) {
    before = dump_open_book();
    dialogs.push_answer({target.string()});
    disk_.arm(n);
    auto r = backup_book(data_dir(), &dialogs);
    disk_.disarm();
    EXPECT_EQ(dump_open_book(), before) << "fault at write/sync " << n;
    if (!r.has_value()) {
      ASSERT_TRUE(disk_.injected()) << error_text(r);
      ++failures;
      EXPECT_TRUE(error_text(r).starts_with("备份失败: ")) << error_text(r);
      EXPECT_TRUE(names_in(folder).empty()) << "fault at write/sync " << n;
    } else {
      through = !disk_.injected();
      // A fault the backup got past lands after its own writes, in the
      // sealing back of the open book that follows it, which the sealing
      // back test above fails write by write: here every 16th of those
      // writes fails, each showing that the backup stands all the same.
      if (!through) n += kStrideAfterTheBackup - 1;
      // Whenever the backup is answered as made, it is whole.
      EXPECT_EQ(names_in(folder), std::vector<std::string>{target.filename().string()});
      fs::path plain = target;
      if (sealed) {
        plain = tmp_dir() / "unsealed.db";
        auto key = current_sealed_key();
        ASSERT_TRUE(key);
        ASSERT_TRUE(decryptDBFile(target, plain, *key));
      }
      EXPECT_EQ(dump_file(plain), "ok\n" + before) << "fault at write/sync " << n;
      for (const fs::path& f : {plain, target}) {
        fs::remove(f);
        remove_journal_files(f);  // left by looking into it
      }
    }
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_TRUE(through);
  EXPECT_GT(failures, 0);
}

INSTANTIATE_TEST_SUITE_P(PlainAndSealed, IoFaultBackupTest, ::testing::Bool());

// A password set, change or removal on a disk whose renames fail from the
// nth on (the registry's saves with them): after the next start exactly one
// password opens the book, or none is needed, verification agrees with
// opening, the state is the one the answer told, and nothing written is lost.
struct PasswordFaultCase {
  const char* name;
  bool sealed;
  const char* before;  // the password before ("" for none)
  const char* after;   // the password the operation gives ("" to remove it)
};

class PasswordRenameFaultTest : public IoFaultTest, public ::testing::WithParamInterface<PasswordFaultCase> {
 protected:
  // Which of the two passwords the book now takes: the one that verifies,
  // "" when none is needed; "?" when none or both do, or verification and
  // opening disagree.
  std::string password_in_force(std::int64_t id, const PasswordFaultCase& c) {
    const bool has_password = !entry(id).password_hash.empty();
    std::vector<std::string> opening;
    for (const std::string& p : {std::string(c.before), std::string(c.after)}) {
      if (p.empty()) continue;
      auto verified = verify_book_password(data_dir(), id, p);
      auto opened = books::open_book(data_dir(), id, p);
      if (opened.has_value()) {
        EXPECT_TRUE(psiCloseCurrentDB());
      }
      // A plain book opens whatever is given: the interface verifies first.
      if (has_password && c.sealed) {
        EXPECT_EQ(verified.has_value(), opened.has_value()) << p << ": " << error_text(opened);
      }
      if (verified == PasswordCheck::passed && opened.has_value()) opening.push_back(p);
    }
    if (!has_password) return books::open_book(data_dir(), id, "") && psiCloseCurrentDB() ? "" : "?";
    return opening.size() == 1 ? opening.front() : "?";
  }
};

TEST_P(PasswordRenameFaultTest, NeverLocksTheUserOut) {
  const PasswordFaultCase c = GetParam();
  bool through = false;
  std::int64_t failures = 0;
  for (std::int64_t n = 1; n < 40 && !through; ++n) {
    SCOPED_TRACE(fmt::format("renames failing from the {}th on", n));
    PsiTenantMeta book = create(fmt::format("改密{}", n));
    if (c.sealed) seal(book.id, c.before);
    ASSERT_TRUE(books::open_book(data_dir(), book.id, c.sealed ? c.before : ""));
    if (!c.sealed && *c.before != '\0') {
      ASSERT_TRUE(set_book_password(data_dir(), "", c.before));
    }
    exec("INSERT INTO product_unit (name) VALUES ('改密前')");

    disk_.fail_renames_from(n);
    auto r = *c.after == '\0' ? remove_book_password(data_dir(), c.before)
                              : set_book_password(data_dir(), c.before, c.after);
    through = disk_.failed_renames() == 0;
    disk_.renames_work();
    if (!r.has_value()) ++failures;
    if (psiCurrentTenantID() == book.id) exec("INSERT INTO product_unit (name) VALUES ('改密后')");
    const bool written_after = psiCurrentTenantID() == book.id;

    // The program ends and starts again.
    ASSERT_TRUE(psiCloseCurrentDB());
    recover_books(data_dir());
    const std::string expected =
        r.has_value() || error_text(r).find("下次打开账套时完成") != std::string::npos ? c.after : c.before;
    EXPECT_EQ(password_in_force(book.id, c), expected) << error_text(r);
    EXPECT_TRUE(entry(book.id).pending.is_null());
    ASSERT_TRUE(books::open_book(data_dir(), book.id, c.sealed ? expected : ""));
    EXPECT_EQ(query_text("SELECT COUNT(*) FROM product_unit WHERE name = '改密前'"), "1");
    if (written_after) {
      EXPECT_EQ(query_text("SELECT COUNT(*) FROM product_unit WHERE name = '改密后'"), "1");
    }
    ASSERT_TRUE(psiCloseCurrentDB());
    EXPECT_TRUE(temp_files().empty());
    EXPECT_FALSE(fs::exists(file_of(book.id).string() + ".next"));
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_TRUE(through);
  EXPECT_GT(failures, 0);
}

INSTANTIATE_TEST_SUITE_P(SetChangeRemove, PasswordRenameFaultTest,
                         ::testing::Values(PasswordFaultCase{"plain_set", false, "", "新口令abcd"},
                                           PasswordFaultCase{"plain_change", false, "口令1234", "新口令abcd"},
                                           PasswordFaultCase{"plain_remove", false, "口令1234", ""},
                                           PasswordFaultCase{"sealed_change", true, "口令1234", "新口令abcd"},
                                           PasswordFaultCase{"sealed_remove", true, "口令1234", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orlu::books
