// Hostile arguments against every bound operation: more arguments than an
// operation takes, numbers that are not finite and text that is not UTF-8 are
// refused before any handler runs; 1e308 anywhere is refused, by the table
// or by the operation with its own text; and nothing is stored.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/binding.h"
#include "books/current_book.h"
#include "platform/stand_ins.h"
#include "support/book_checker.h"
#include "support/book_fixture.h"

namespace orlu {
namespace {

class HostileArguments : public testing::OpenBookTest {
 protected:
  void SetUp() override {
    OpenBookTest::SetUp();
    app_.register_bindings(table_);
    exec("INSERT INTO product (code, name) VALUES ('A', '商品')");
    exec("INSERT INTO partner (name) VALUES ('客户')");
  }

  // What the book holds, table by table, to tell that nothing was stored:
  // its tables, then each table's rows and length of all their values. The
  // statements that count the tables (a few hundred tables to each) are made
  // again only when the tables change.
  std::string fingerprint() {
    auto schema = db().QueryRow(
        "SELECT group_concat(type || ' ' || name || ' ' || COALESCE(sql, ''), ';') "
        "FROM (SELECT * FROM sqlite_master WHERE type = 'table' ORDER BY name)");
    EXPECT_TRUE(schema && *schema);
    const std::string schema_text = (*schema)->get_text(0);
    if (schema_text != schema_) {
      schema_ = schema_text;
      count_all_.clear();
      auto tables = db().Query("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
      EXPECT_TRUE(tables);
      int in_last = 0;
      for (const auto& t : *tables) {
        const std::string name = t.get_text(0);
        auto columns = db().Query("SELECT name FROM pragma_table_info(?)", {name});
        EXPECT_TRUE(columns);
        std::string row_text = "''";
        for (const auto& c : *columns) row_text += " || quote(\"" + c.get_text(0) + "\")";
        if (count_all_.empty() || ++in_last > 200) {
          count_all_.emplace_back();
          in_last = 1;
        } else {
          count_all_.back() += " UNION ALL ";
        }
        count_all_.back() +=
            "SELECT '" + name + "=' || COUNT(*) || ':' || TOTAL(LENGTH(" + row_text + ")) || ';' FROM \"" + name + "\"";
      }
    }
    std::string print = schema_ + "\n";
    for (const std::string& sql : count_all_) {
      auto rows = db().Query(sql);
      EXPECT_TRUE(rows);
      for (const auto& row : *rows) print += row.get_text(0);
    }
    return print;
  }

  std::string schema_;
  std::vector<std::string> count_all_;
  App app_{AppOptions{}};
  BindingTable table_;
};

TEST_F(HostileArguments, AreRefusedBeforeAnyOperationRunsAndStoreNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::string broken = "\xff\xfe\xc3";
  struct Case {
    const char* what;
    Json value;
  };
  const std::vector<Case> cases = {
      {"NaN", nan},
      {"+Inf", inf},
      {"-Inf", -inf},
      {"NaN inside an object", Json{{"quantity", nan}, {"name", "甲"}}},
      {"Inf inside a list of lines", Json{{"items", Json::array({Json{{"price", inf}}})}}},
      {"text that is not UTF-8", broken},
      {"a key that is not UTF-8", Json{{broken, 1}}},
      {"a lone surrogate", std::string("\xed\xa0\x80")},
      {"an overlong slash", std::string("\xc0\xaf")},
  };
  const std::string before = fingerprint();
  std::size_t refused = 0;
  for (const OperationInfo& op : table_.operations()) {
    const std::size_t places = op.arity == kAnyArguments ? 1 : static_cast<std::size_t>(std::max(op.arity, 1));
    for (const Case& c : cases) {
      // The value in each place, the other places left empty.
      for (std::size_t place = 0; place < places; ++place) {
        Json args = Json::array();
        for (std::size_t i = 0; i < places; ++i) args.push_back(i == place ? c.value : Json());
        CallOutcome out = table_.call(op.name, args);
        EXPECT_FALSE(out.ok) << op.name << " took " << c.what;
        refused += out.ok ? 0 : 1;
      }
    }
    if (op.arity != kAnyArguments) {
      Json too_many = Json::array();
      for (int i = 0; i <= op.arity; ++i) too_many.push_back(1);
      CallOutcome out = table_.call(op.name, too_many);
      EXPECT_FALSE(out.ok) << op.name << " took " << op.arity + 1 << " arguments";
      EXPECT_NE(out.error.find("参数过多"), std::string::npos) << op.name << ": " << out.error;
    }
  }
  EXPECT_GT(refused, table_.operations().size());
  EXPECT_EQ(fingerprint(), before);
  EXPECT_EQ(books::psiCurrentTenantID(), 1);
}

// A number no book can hold, in any place of any operation, stores nothing
// (an amount of "0 or below" may be answered as nothing to record).
TEST_F(HostileArguments, HugeNumbersStoreNothing) {
  const std::vector<Json> values = {1e308, -1e308, 1e300};
  std::string before = fingerprint();
  for (const OperationInfo& op : table_.operations()) {
    if (op.arity < 1) continue;
    for (const Json& value : values) {
      for (int place = 0; place < op.arity; ++place) {
        Json args = Json::array();
        for (int i = 0; i < op.arity; ++i) args.push_back(i == place ? value : Json());
        (void)table_.call(op.name, args);
        const std::string after = fingerprint();
        EXPECT_EQ(after, before) << op.name << " stored " << value.dump() << " in place " << place;
        before = after;
      }
    }
  }
  EXPECT_EQ(books::psiCurrentTenantID(), 1);
  const auto faults = testing::book_faults(db());
  EXPECT_TRUE(faults.empty()) << testing::faults_text(faults);
}

TEST_F(HostileArguments, TillAmountsBeyondRangeAreRefusedOnAnOpenShift) {
  CallOutcome opened = table_.call("PsiPosOpenShift", Json::array({1, "收银员", 1e308, ""}));
  ASSERT_TRUE(opened.ok) << opened.error;
  EXPECT_EQ(opened.value["message"], "金额超出允许范围");
  opened = table_.call("PsiPosOpenShift", Json::array({1, "收银员", 100, ""}));
  ASSERT_TRUE(opened.ok && opened.value["success"] == true) << opened.value.dump();
  const std::int64_t shift = opened.value["data"]["id"];
  const std::string before = fingerprint();
  struct Case {
    const char* op;
    Json args;
  };
  const Case cases[] = {
      {"PsiPosCashIn", Json::array({shift, 1e308, ""})},
      {"PsiPosCashOut", Json::array({shift, 1e300, ""})},
      {"PsiPosRecordSale", Json::array({shift, 0, 1e308})},
      {"PsiPosRecordVipSale", Json::array({shift, 0, 1e308, 1})},
      {"PsiPosRecordVipSale", Json::array({shift, 0, 1, 1e308})},
      {"PsiPosCloseShift", Json::array({shift, 1e308, ""})},
  };
  for (const Case& c : cases) {
    CallOutcome out = table_.call(c.op, c.args);
    ASSERT_TRUE(out.ok) << c.op << ": " << out.error;
    EXPECT_EQ(out.value["success"], false) << c.op;
    EXPECT_EQ(out.value["message"], "金额超出允许范围") << c.op;
  }
  EXPECT_EQ(fingerprint(), before);
}

TEST_F(HostileArguments, NumbersWithinRangeAndWellFormedTextStillReachTheOperation) {
  CallOutcome out =
      table_.call("PsiSaveStockAdjust",
                  Json::array({{{"warehouse_id", 1},
                                {"items", {{{"product_id", 1}, {"actual_qty", 12345.678}, {"cost_price", 0.5}}}},
                                {"batches", nullptr}}}));
  ASSERT_TRUE(out.ok) << out.error;
  EXPECT_EQ(out.value["success"], true) << out.value.dump();
  out = table_.call("PsiSaveUnit", Json::array({{{"name", "箱\xF0\x9F\x93\xA6"}}}));
  ASSERT_TRUE(out.ok) << out.error;
  EXPECT_EQ(out.value["success"], true) << out.value.dump();
}

// Whether a failure text is one a user can read: it says something in
// Chinese (text of the database or a library may follow, never stand alone).
bool readable_failure(const std::string& text) {
  for (unsigned char c : text) {
    if (c >= 0xE3 && c <= 0xE9) return true;  // lead bytes of the common CJK blocks
  }
  return false;
}

// A record with the ids and names most operations read.
const Json& a_record() {
  static const Json record = {
      {"id", 1},           {"product_id", 1},
      {"warehouse_id", 1}, {"partner_id", 1},
      {"name", "甲"},      {"items", Json::array({{{"product_id", 1}, {"quantity", 1}, {"price", 1}}})}};
  return record;
}

// Calls every operation with each of `values` in every place, on the open
// book `book`; answers each failure whose text is not readable.
std::vector<std::string> unreadable_failures(const BindingTable& table, const std::shared_ptr<db::Database>& book,
                                             const std::vector<Json>& values) {
  std::vector<std::string> unreadable;
  for (const OperationInfo& op : table.operations()) {
    // Opening the till starts this program again as a second process: from
    // a test that would be the test program itself, running every test anew.
    if (op.name == "PsiOpenPosWindow") continue;
    const int places = op.arity == kAnyArguments ? 1 : op.arity;
    for (const Json& value : values) {
      Json args = Json::array();
      for (int i = 0; i < places; ++i) args.push_back(value);
      CallOutcome out = table.call(op.name, args);
      // An operation that closes or switches the book leaves the next one
      // without it: the book is put back.
      if (books::psiCurrentTenantID() != 1) books::publish_current_book(1, book);
      std::string text;
      if (!out.ok) {
        text = out.error;
      } else if (out.value.is_object() && out.value.value("success", true) == false) {
        text = out.value.value("message", "");
      } else {
        continue;
      }
      if (!readable_failure(text)) unreadable.push_back(op.name + " " + args.dump() + " → " + text);
    }
  }
  return unreadable;
}

std::string lines_of(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& line : lines) all += line + "\n";
  return all;
}

TEST_F(HostileArguments, EveryFailureAnOperationAnswersIsReadable) {
  app_.initDataDir();  // books the operations make go to the test's folder
  const Json record = a_record();
  const auto unreadable = unreadable_failures(table_, db_handle(),
                                              {1, 0, -1, "x", "", record, Json::object(), Json::array({record}), true});
  EXPECT_TRUE(unreadable.empty()) << lines_of(unreadable);
}

// Whatever the arguments, an operation refuses them as an argument error or
// as its own failure answer: none fails as the program's own failure (which
// the browser transport answers 500).
TEST_F(HostileArguments, NoRefusalIsAFailureOfTheProgram) {
  app_.initDataDir();  // books the operations make go to the test's folder
  const Json record = a_record();
  const std::vector<Json> values = {1,
                                    0,
                                    -1,
                                    "x",
                                    "",
                                    "file:///etc/passwd",
                                    record,
                                    Json::object(),
                                    Json::array({record}),
                                    true,
                                    -1e300,
                                    Json::array({Json::array()})};
  std::vector<std::string> failures;
  for (const OperationInfo& op : table_.operations()) {
    // Opening the till starts this program again (see unreadable_failures);
    // the diagnostic operations fail on purpose.
    if (op.name == "PsiOpenPosWindow" || op.name.starts_with("Diag")) continue;
    const int places = op.arity == kAnyArguments ? 1 : op.arity;
    for (const Json& value : values) {
      Json args = Json::array();
      for (int i = 0; i < places; ++i) args.push_back(value);
      CallOutcome out = table_.call(op.name, args);
      if (books::psiCurrentTenantID() != 1) books::publish_current_book(1, db_handle());
      // This test runs without a window: the window's operations fail as
      // the program's own failure, whatever their arguments.
      if (out.error == "窗口尚未就绪") continue;
      if (!out.ok && !out.bad_arguments) failures.push_back(op.name + " " + args.dump() + " → " + out.error);
    }
  }
  EXPECT_TRUE(failures.empty()) << lines_of(failures);
}

TEST_F(HostileArguments, EveryFailureAnOperationAnswersOnABookOfEachIndustryIsReadable) {
  app_.initDataDir();  // books the operations make go to the test's folder
  for (const char* industry : {"warehousing", "eyewear", "digital", "batchexp", "commission"}) {
    auto book = testing::publish_fresh_book(root() / (std::string(industry) + ".db"), industry);
    const auto unreadable = unreadable_failures(table_, book, {1, "x", a_record()});
    EXPECT_TRUE(unreadable.empty()) << industry << ":\n" << lines_of(unreadable);
    testing::close_published_book();
  }
  books::publish_current_book(1, db_handle());
}

}  // namespace
}  // namespace orlu
