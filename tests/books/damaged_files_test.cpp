// Damaged and foreign files: opening a book whose stored file is damaged,
// restoring the open book from such a file and registering one as a new book
// are refused with the operation's own Chinese text, and leave the registry,
// the open book and every stored file as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/files.h"
#include "books/book_lifecycle.h"
#include "books/current_book.h"
#include "books/manual_backup.h"
#include "db/database.h"
#include "platform/stand_ins.h"
#include "support/book_checker.h"
#include "support/book_registry_fixture.h"

namespace orlu::books {
namespace {

namespace fs = std::filesystem;
using orlu::testing::error_text;
using orlu::testing::write_text;

constexpr const char* kPassword = "口令1234";

struct Damage {
  std::string name;
  std::string bytes;
};

class DamagedFilesTest : public orlu::testing::BookRegistryTest {
 protected:
  // Every stored file of the books with its content: the registry, the books
  // and their backups (the shared-memory index of an open book's journal,
  // which changes with every read, and the empty lock files are left out).
  std::map<fs::path, std::string> stored_files() {
    std::map<fs::path, std::string> files;
    for (const auto& item : fs::recursive_directory_iterator(data_dir() / "psi")) {
      const std::string path = item.path().string();
      if (item.is_regular_file() && !path.ends_with("-shm") && !path.contains("/.locks/")) {
        files[item.path()] = read_file(item.path()).value_or("<unreadable>");
      }
    }
    return files;
  }

  // A book with a few rows, closed: its stored file's bytes.
  std::string real_book_bytes(const std::string& password) {
    PsiTenantMeta made = create(password.empty() ? "样本" : "密样本");
    EXPECT_TRUE(open_book(data_dir(), made.id, ""));
    for (int i = 0; i < 200; ++i) exec("INSERT INTO product_unit (name) VALUES ('单位" + std::to_string(i) + "')");
    EXPECT_TRUE(psiCloseCurrentDB());
    if (!password.empty()) seal(made.id, password);
    std::string bytes = read_file(file_of(made.id)).value_or("");
    EXPECT_TRUE(delete_book(data_dir(), made.id));
    return bytes;
  }

  std::vector<Damage> damages() {
    const std::string plain = real_book_bytes("");
    const std::string sealed = real_book_bytes(kPassword);
    std::mt19937 rng(7);
    std::string noise(8192, '\0');
    for (char& c : noise) c = static_cast<char>(rng());
    std::string damaged_page = plain;
    for (std::size_t i = 2 * 4096 + 64; i < 3 * 4096 && i < damaged_page.size(); ++i) damaged_page[i] = '\x55';
    std::string tampered = sealed;
    tampered[tampered.size() / 2] = static_cast<char>(tampered[tampered.size() / 2] ^ 0x20);
    std::string foreign;
    {
      const fs::path other = root() / "other-program.db";
      auto db = db::Database::open(other.string());
      EXPECT_TRUE(db);
      EXPECT_TRUE((*db)->Exec("CREATE TABLE notes (x TEXT)"));
      EXPECT_TRUE((*db)->Exec("INSERT INTO notes VALUES ('hello')"));
      (*db)->close();
      foreign = read_file(other).value_or("");
      fs::remove(other);
    }
    return {
        {"zero-length", ""},
        {"random bytes", noise},
        {"JSON", R"({"tenants":[{"id":1,"name":"甲"}]})"},
        {"truncated database", plain.substr(0, plain.size() / 2)},
        {"database with a damaged page", damaged_page},
        {"truncated sealed file", sealed.substr(0, sealed.size() / 2)},
        {"tampered sealed file", tampered},
        {"database of another program", foreign},
    };
  }
};

// The files that differ between two looks at the data folder.
std::vector<fs::path> changed(const std::map<fs::path, std::string>& before,
                              const std::map<fs::path, std::string>& after) {
  std::vector<fs::path> out;
  for (const auto& [path, bytes] : before) {
    auto it = after.find(path);
    if (it == after.end() || it->second != bytes) out.push_back(path);
  }
  for (const auto& [path, bytes] : after) {
    if (!before.contains(path)) out.push_back(path);
  }
  return out;
}

// No raw SQLite text reaches the user without the operation's own words first.
void expect_own_words(const std::string& message, const std::vector<std::string>& prefixes) {
  bool known = false;
  for (const auto& p : prefixes) known = known || message.starts_with(p);
  EXPECT_TRUE(known) << message;
  EXPECT_EQ(message.find("no such table"), std::string::npos) << message;
}

// (Opening a book closes the one open before, as it always does.)
TEST_F(DamagedFilesTest, OpeningADamagedBookIsRefusedAndChangesNothing) {
  const auto cases = damages();
  PsiTenantMeta plain = create("坏明");
  PsiTenantMeta sealed = create("坏密");
  ASSERT_TRUE(open_book(data_dir(), sealed.id, ""));
  ASSERT_TRUE(psiCloseCurrentDB());
  seal(sealed.id, kPassword);
  for (const Damage& d : cases) {
    for (const PsiTenantMeta& target : {plain, sealed}) {
      SCOPED_TRACE(d.name + (target.id == sealed.id ? " as a sealed book" : " as a plain book"));
      write_text(file_of(target.id), d.bytes);
      const auto before = stored_files();
      auto opened = open_book(data_dir(), target.id, target.id == sealed.id ? kPassword : "");
      EXPECT_FALSE(opened);
      expect_own_words(error_text(opened), {"打开数据库失败: ", "解密失败", "连接数据库失败: "});
      EXPECT_EQ(changed(before, stored_files()), std::vector<fs::path>{});
      EXPECT_EQ(psiCurrentTenantID(), 0);
    }
  }
}

TEST_F(DamagedFilesTest, RestoringFromADamagedFileIsRefusedAndChangesNothing) {
  const auto cases = damages();
  PsiTenantMeta open = create("开着");
  ASSERT_TRUE(open_book(data_dir(), open.id, ""));
  exec("INSERT INTO product_unit (name) VALUES ('开着的')");
  const fs::path chosen = root() / "chosen.db";
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.name);
    write_text(chosen, d.bytes);
    const auto before = stored_files();
    platform::ScriptedDialogs dialogs;
    dialogs.push_answer({chosen.string()});
    auto restored = restore_book(data_dir(), &dialogs);
    EXPECT_FALSE(restored);
    expect_own_words(error_text(restored), {"恢复失败: ", "所选文件"});
    dialogs.push_answer({chosen.string()});
    auto added = restore_as_new_book(data_dir(), &dialogs);
    EXPECT_FALSE(added);
    expect_own_words(error_text(added), {"还原失败: ", "所选文件"});
    EXPECT_EQ(changed(before, stored_files()), std::vector<fs::path>{});
    EXPECT_EQ(read_file(chosen).value_or("<gone>"), d.bytes);
    EXPECT_EQ(psiCurrentTenantID(), open.id);
    EXPECT_EQ(query_text("SELECT name FROM product_unit WHERE name = '开着的'"), "开着的");
  }
  auto db = psiGetDB();
  ASSERT_TRUE(db);
  const auto faults = orlu::testing::book_faults(**db);
  EXPECT_TRUE(faults.empty()) << orlu::testing::faults_text(faults);
}

}  // namespace
}  // namespace orlu::books
