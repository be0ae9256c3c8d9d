// Members exchanged as CSV text: the export's columns and quoting, the
// import's whole-file refusals before anything is written, matching by
// phone, the row messages, and the stored value and points booked at the
// local fake of the cloud service.
#include "pos/vip_member_csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cloud/session.h"
#include "support/order_fixture.h"
#include "support/typed_result.h"

namespace orlu::pos {
namespace {

using testing::error_text;
using testing::json_of;
using testing::succeeded;

// The UTF-8 byte-order mark the export writes ahead of the header.
constexpr const char* kBom = "\xEF\xBB\xBF";
// The fourteen export columns in order; the import locates columns by these header names.
constexpr const char* kHeader = "会员号,卡号,姓名,手机号,性别,生日,微信,等级,标签,备注,状态,储值余额,积分,累计消费\n";
// Whole-file refusal sent when a wallet column is present while signed out.
constexpr const char* kNeedsSignIn =
    "导入文件含储值余额/积分列，余额类入账需联网：请先登录云端账号后重试，或删除该两列后仅导入档案";

class VipMemberCsv : public testing::OrderCloudTest {
 protected:
  std::int64_t level_id(const std::string& name) {
    return scalar("SELECT id FROM vip_level WHERE name = ?", {name}).as_int();
  }
  // A member with every exported column set.
  std::int64_t member(const std::string& no, const std::string& name, const std::string& phone, int gender,
                      const std::string& level, int status, double balance, std::int64_t points) {
    // Fixed birthday, wechat, tags containing a comma, a remark and total_spent 1000.5; the card
    // is "C" plus the member number, and an empty level name stores NULL.
    return exec(
        "INSERT INTO vip_member (member_no, card_no, name, phone, gender, birthday, wechat, level_id, level_locked, "
        "tags, remark, status, balance, points, total_spent) "
        "VALUES (?, ?, ?, ?, ?, '1990-02-03', 'wx', ?, 0, '老客,VIP', '备注', ?, ?, ?, 1000.5)",
        {no, "C" + no, name, phone, gender, level.empty() ? db::Value() : db::Value(level_id(level)), status, balance,
         points});
  }
  std::string text(const std::string& sql, const db::Params& params = {}) { return scalar(sql, params).as_text(); }
  // An import that must succeed; answers what it did.
  static PsiVipMemberImport imported(const std::string& csv) {
    auto r = vip_member_import_csv(csv);
    EXPECT_TRUE(succeeded(r)) << csv;
    return r ? *r : PsiVipMemberImport{};
  }
  static void expect_counts(const PsiVipMemberImport& done, int created, int updated, int skipped, int booked) {
    EXPECT_EQ(done.created, created);
    EXPECT_EQ(done.updated, updated);
    EXPECT_EQ(done.skipped, skipped);
    EXPECT_EQ(done.booked, booked);
  }
  // Bodies of every request the fake service received at /api/vip/adjust, in the order sent.
  std::vector<Json> adjustments() const {
    std::vector<Json> out;
    for (const auto& r : cloud_.received("/api/vip/adjust")) out.push_back(r.json());
    return out;
  }
};

TEST_F(VipMemberCsv, AnEmptyBookExportsTheHeaderAlone) {
  EXPECT_EQ(json_of(vip_member_export_csv()), (Json{{"csv", std::string(kBom) + kHeader}, {"count", 0}}));
}

// Rows come out in id order, not member number order, so M0002 comes first. Cells holding a comma,
// quote or newline are quoted, with inner quotes doubled. Unknown gender 7 and status 3 export
// empty cells, money gets two decimals (7.999 becomes 8.00), and empty tags or level export as
// empty cells.
TEST_F(VipMemberCsv, ExportWritesTheColumnsOfEveryMemberByIdWithQuoting) {
  member("M0002", "张,三", "13800000001", 2, "银卡", 0, 12.5, 30);
  const std::int64_t second = member("M0001", " 李\"四\"", "", 1, "", 1, 0, 0);
  exec("UPDATE vip_member SET remark = '两\n行', tags = '', gender = 7, status = 3 WHERE id = ?", {second});
  member("M0003", "王五", "13800000003", 1, "", 1, 7.999, 5);

  auto r = vip_member_export_csv();
  ASSERT_TRUE(succeeded(r));
  EXPECT_EQ(r->count, 3);
  EXPECT_EQ(r->csv, std::string(kBom) + kHeader +
                        "M0002,CM0002,\"张,三\",13800000001,女,1990-02-03,wx,银卡,\"老客,VIP\",备注,冻结,"
                        "12.50,30,1000.50\n"
                        "M0001,CM0001,\" 李\"\"四\"\"\",,,1990-02-03,wx,,,\"两\n行\",,0.00,0,1000.50\n"
                        "M0003,CM0003,王五,13800000003,男,1990-02-03,wx,,\"老客,VIP\",备注,正常,8.00,5,1000.50\n");
}

TEST_F(VipMemberCsv, WholeFileRefusalsWriteNothing) {
  const std::int64_t before = count("SELECT COUNT(*) FROM vip_member");
  // A file missing the name column, a header alone, empty input, and blank lines all count as
  // having no data rows. An unbalanced quote fails parsing. Any wallet column while signed out is
  // refused, even when its cells are empty or unreadable.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"会员号,手机号,等级,储值余额\nM1,13800000001,,\n", "缺少必填列：姓名"},
      {std::string(kBom) + "姓名,手机号\n", "文件无数据行"},
      {"", "文件无数据行"},
      {"姓名,手机号\n\n\n", "文件无数据行"},
      {"姓名,手机号\n张\"三,13800000001\n", "CSV 解析失败: "},
      {"姓名,储值余额,积分\n张三,,\n李四,0.00,\n王五,,\n", kNeedsSignIn},
      {"姓名,积分\n张三,\n李四,abc\n", kNeedsSignIn},
  };
  for (const auto& [csv, message] : cases) {
    auto r = vip_member_import_csv(csv);
    ASSERT_FALSE(r) << csv;
    // Only the sign-in refusal is kind refused; the format refusals are invalid_input.
    EXPECT_EQ(r.error().kind, message == kNeedsSignIn ? ErrorKind::refused : ErrorKind::invalid_input) << csv;
    const std::string text = error_text(r);
    // The parser's detail after the prefix varies, so only the prefix and a non-empty remainder
    // are checked.
    if (message.ends_with(": ")) {
      EXPECT_TRUE(text.starts_with(message) && text.size() > message.size()) << text;
    } else {
      EXPECT_EQ(text, message) << csv;
    }
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM vip_member"), before);
  EXPECT_TRUE(cloud_.received().empty());

  // The same file without the two wallet columns imports the records; a
  // byte-order mark in front of the header is no part of its first cell.
  const PsiVipMemberImport done = imported(std::string(kBom) + "姓名\n张三\n李四\n王五\n");
  expect_counts(done, 3, 0, 0, 0);
  // The JSON form lists no booked count, and errors is null when there are none.
  EXPECT_EQ(Json(done), (Json{{"created", 3}, {"updated", 0}, {"skipped", 0}, {"errors", nullptr}}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM vip_member WHERE source = 'import'"), 3);
}

TEST_F(VipMemberCsv, ReimportingAnExportMatchesByPhoneLocksLevelsAndBooksNothing) {
  sign_in_owner();
  const std::int64_t a = member("M0001", "张,三", "13800000001", 2, "银卡", 1, 12.5, 30);
  const std::int64_t b = member("M0002", "李四", "13800000002", 1, "金卡", 0, 0.1 + 0.2, 0);
  const std::int64_t c = member("M0003", "王五", "13800000003", 0, "", 1, 0, 0);
  for (std::int64_t id : {a, b, c}) {
    // Pairs each local member with cloud id 500 + id, which is how wallets at the fake service are
    // found.
    exec("INSERT INTO master_map (table_name, cloud_id, local_id) VALUES ('vip_member', ?, ?)", {500 + id, id});
  }
  // The service wallets match the cached values, so the reimported balance and points book no
  // adjustment. 0.1 + 0.2 exports as 0.30, and the cents comparison counts it as unchanged.
  cloud_.set_vip_wallet(500 + a, {12.5, 30});
  cloud_.set_vip_wallet(500 + b, {0.1 + 0.2, 0});
  auto exported = vip_member_export_csv();
  ASSERT_TRUE(succeeded(exported));
  // The scrambled fields are restored from the file. Clearing level_locked shows that the import
  // locks every level named in the file, while member c, which has no level, stays unlocked.
  exec("UPDATE vip_member SET name = 'x', remark = '', level_locked = 0");

  const PsiVipMemberImport done = imported(exported->csv);
  expect_counts(done, 0, 3, 0, 0);
  EXPECT_TRUE(done.errors.empty());
  EXPECT_TRUE(adjustments().empty());
  EXPECT_EQ(count("SELECT COUNT(*) FROM vip_member"), 3);
  EXPECT_EQ(text("SELECT name FROM vip_member WHERE id = ?", {a}), "张,三");
  EXPECT_EQ(text("SELECT remark FROM vip_member WHERE id = ?", {b}), "备注");
  // The frozen label in the status column reads back as 0.
  EXPECT_EQ(count("SELECT status FROM vip_member WHERE id = ?", {b}), 0);
  EXPECT_EQ(count("SELECT level_locked FROM vip_member WHERE id = ?", {a}), 1);
  EXPECT_EQ(count("SELECT level_id FROM vip_member WHERE id = ?", {b}), level_id("金卡"));
  EXPECT_EQ(count("SELECT level_locked FROM vip_member WHERE id = ?", {b}), 1);
  EXPECT_EQ(count("SELECT level_locked FROM vip_member WHERE id = ?", {c}), 0);
}

TEST_F(VipMemberCsv, RowMessagesAndBookings) {
  sign_in_owner();
  const std::int64_t known = member("M0001", "老会员", "13800000001", 1, "", 1, 10, 5);
  exec("INSERT INTO master_map (table_name, cloud_id, local_id) VALUES ('vip_member', 601, ?)", {known});
  cloud_.set_vip_wallet(601, {10, 5});
  member("M0009", "占卡", "13800000009", 1, "", 1, 0, 0);  // holds card CM0009

  // Rows are numbered with the header as row 1.
  const std::string csv =
      "姓名,手机号,卡号,等级,储值余额,积分\n"
      "老会员改,13800000001,,,abc,9\n"  // row 2
      "新甲,13800000002,,钻石,,\n"      // row 3
      "新乙,13800000003,,银卡,20元,7分\n"
      ",13800000004,,,,\n"             // no name: skipped
      "新丙,13800000005,CM0009,,,\n"   // card already used
      "老会员改,13800000001,,,15,x\n"  // row 7
      "老会员改,13800000001,,,10.004,8\n";
  const PsiVipMemberImport done = imported(csv);
  ASSERT_EQ(done.errors.size(), 4u) << Json(done).dump();
  // The duplicate-card message carries a detail after its row prefix, so only the prefix and a
  // non-empty remainder are checked.
  const std::string duplicate_card = done.errors[2];
  EXPECT_TRUE(duplicate_card.starts_with("第6行：") && duplicate_card.size() > std::string("第6行：").size());
  const std::vector<std::string> errors = {
      "第2行：储值余额格式错误，已跳过",
      "第3行：等级「钻石」不存在，已按自动等级处理",
      duplicate_card,
      "第7行：积分格式错误，已跳过",
  };
  EXPECT_EQ(done.errors, errors);
  // Rows 3 and 4 are created; rows 2, 7 and 8 update the known member; row 5 is skipped; row 6
  // appears only in the errors. Only rows 4 and 8 book.
  expect_counts(done, 2, 3, 1, 2);

  // Row 2 saved without a booking; row 7's points refused its balance too.
  EXPECT_EQ(text("SELECT name FROM vip_member WHERE id = ?", {known}), "老会员改");
  EXPECT_EQ(text("SELECT card_no FROM vip_member WHERE id = ?", {known}), "CM0001");
  const auto sent = adjustments();
  ASSERT_EQ(sent.size(), 2u);

  // Row 4: a new member, paired at the service by the push, gets the file's values.
  const std::int64_t second = scalar("SELECT id FROM vip_member WHERE phone = '13800000003'").as_int();
  // "20元" and "7分" read their leading numbers. A new member starts from zero, so the deltas are
  // the file's values.
  EXPECT_EQ(sent[0]["balance_delta"], 20.0);
  EXPECT_EQ(sent[0]["points_delta"], 7);
  EXPECT_EQ(sent[0]["remark"], "导入期初余额/积分");
  // Request ids begin with "imp-" and the member's local id.
  EXPECT_TRUE(sent[0]["request_id"].get<std::string>().starts_with("imp-" + std::to_string(second) + "-"));
  EXPECT_EQ(count("SELECT level_id FROM vip_member WHERE id = ?", {second}), level_id("银卡"));
  // A level named in the file is locked on the member.
  EXPECT_EQ(count("SELECT level_locked FROM vip_member WHERE id = ?", {second}), 1);
  EXPECT_DOUBLE_EQ(scalar("SELECT balance FROM vip_member WHERE id = ?", {second}).as_double(), 20);
  EXPECT_EQ(count("SELECT points FROM vip_member WHERE id = ?", {second}), 7);

  // Row 3: the automatic level, unlocked.
  EXPECT_EQ(count("SELECT level_id FROM vip_member WHERE phone = '13800000002'"), level_id("普通"));
  EXPECT_EQ(count("SELECT level_locked FROM vip_member WHERE phone = '13800000002'"), 0);

  // Row 8: the differences to the cached values, in cents.
  EXPECT_EQ(sent[1]["balance_delta"], 0.0);
  EXPECT_EQ(sent[1]["points_delta"], 3);
  EXPECT_TRUE(sent[1]["request_id"].get<std::string>().starts_with("imp-" + std::to_string(known) + "-"));
  EXPECT_EQ(cloud_.vip_wallet(601).points, 8);
  // The row whose card was already used creates no member.
  EXPECT_EQ(count("SELECT COUNT(*) FROM vip_member WHERE phone = '13800000005'"), 0);
}

TEST_F(VipMemberCsv, AMatchedRowReplacesTheRecordButKeepsNumberPhoneAndCard) {
  const std::int64_t known = member("M0001", "老会员", "13800000001", 2, "金卡", 0, 0, 0);
  exec("UPDATE vip_member SET level_locked = 1 WHERE id = ?", {known});

  // Header cells trimmed, a repeated header's later column wins, short records read empty.
  const PsiVipMemberImport done = imported(
      " 姓名 ,手机号,卡号,备注,姓名\n"
      "忽略, 13800000001 ,,,新名\n"
      "甲\n"
      "乙,,,\n");
  expect_counts(done, 0, 1, 2, 0);
  EXPECT_TRUE(done.errors.empty());

  auto row = db().QueryRow(
      "SELECT member_no, card_no, name, phone, gender, birthday, wechat, tags, remark, status, level_id, "
      "level_locked FROM vip_member WHERE id = ?",
      {known});
  ASSERT_TRUE(row && *row);
  const db::Row& m = **row;
  // Fields whose columns are absent from the file are cleared: gender 0, empty text and status 1.
  // The member number and phone are kept, and with no level column the locked gold level stays.
  EXPECT_EQ(m.get_text(0), "M0001");
  EXPECT_EQ(m.get_text(1), "CM0001");
  EXPECT_EQ(m.get_text(2), "新名");
  EXPECT_EQ(m.get_text(3), "13800000001");
  EXPECT_EQ(m.get_int(4), 0);
  EXPECT_EQ(m.get_text(5), "");
  EXPECT_EQ(m.get_text(6), "");
  EXPECT_EQ(m.get_text(7), "");
  EXPECT_EQ(m.get_text(8), "");
  EXPECT_EQ(m.get_int(9), 1);
  EXPECT_EQ(m.get_int(10), level_id("金卡"));
  EXPECT_EQ(m.get_int(11), 1);

  // A card in the file replaces the member's.
  ASSERT_TRUE(succeeded(vip_member_import_csv("姓名,手机号,卡号,性别,状态\n老会员,13800000001,NEW1,男,冻结\n")));
  EXPECT_EQ(text("SELECT card_no FROM vip_member WHERE id = ?", {known}), "NEW1");
  EXPECT_EQ(count("SELECT gender FROM vip_member WHERE id = ?", {known}), 1);
  EXPECT_EQ(count("SELECT status FROM vip_member WHERE id = ?", {known}), 0);
}

TEST_F(VipMemberCsv, RowsWithoutPhoneCreateMembersEveryTime) {
  // Rows without a phone never match a member. On the second import the X100 row collides with the
  // number already taken and is reported on row 3.
  const std::string csv = "姓名,手机号,会员号\n无号,,\n有号,,X100\n";
  const PsiVipMemberImport first = imported(csv);
  expect_counts(first, 2, 0, 0, 0);
  EXPECT_TRUE(first.errors.empty());
  const PsiVipMemberImport second = imported(csv);
  expect_counts(second, 1, 0, 0, 0);
  ASSERT_EQ(second.errors.size(), 1u);
  EXPECT_TRUE(second.errors[0].starts_with("第3行：")) << second.errors[0];
  EXPECT_EQ(count("SELECT COUNT(*) FROM vip_member WHERE name = '无号'"), 2);
  // Signed out, members without a number are numbered locally as M plus four digits, in order.
  EXPECT_EQ(text("SELECT group_concat(member_no, ' ') FROM (SELECT member_no FROM vip_member WHERE name = '无号' "
                 "ORDER BY id)"),
            "M0001 M0002");

  // Signed in, a new member without a number gets a temporary one.
  sign_in_owner();
  ASSERT_TRUE(succeeded(vip_member_import_csv("姓名\n在线\n")));
  EXPECT_TRUE(text("SELECT member_no FROM vip_member WHERE name = '在线'").starts_with("T"));
}

TEST_F(VipMemberCsv, OnlyFiniteNumbersAtTheStartOfACellAreTargets) {
  sign_in_owner();
  const std::int64_t known = member("M0001", "甲", "13800000001", 1, "", 1, 0, 0);
  exec("INSERT INTO master_map (table_name, cloud_id, local_id) VALUES ('vip_member', 601, ?)", {known});
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"nan,", "储值余额"}, {"inf,", "储值余额"}, {"-Infinity,", "储值余额"},        {"1e999,", "储值余额"},
      {".,", "储值余额"},   {"e5,", "储值余额"},  {",99999999999999999999", "积分"}, {"1.5e3x,", ""},
  };
  for (const auto& [cells, column] : refused) {
    const PsiVipMemberImport done = imported("姓名,手机号,储值余额,积分\n甲,13800000001," + cells + "\n");
    // The "1.5e3x" case produces no row message, so it is not compared.
    if (column.empty()) continue;
    EXPECT_EQ(done.errors, std::vector<std::string>{"第2行：" + column + "格式错误，已跳过"}) << cells;
  }
  // "1.5e3x" reads as 1500 (points left empty), then "-.5" and "+2" read as signed numbers.
  ASSERT_EQ(cloud_.received("/api/vip/adjust").size(), 1u);
  EXPECT_EQ(cloud_.last("/api/vip/adjust")->json()["balance_delta"], 1500.0);
  ASSERT_TRUE(succeeded(vip_member_import_csv("姓名,手机号,储值余额,积分\n甲,13800000001,1499.5元,+2分\n")));
  Json body = cloud_.last("/api/vip/adjust")->json();
  // "1499.5元" against the cached 1500 gives -0.5. "+2分" against cached points of 0 gives 2.
  EXPECT_EQ(body["balance_delta"], -0.5);
  EXPECT_EQ(body["points_delta"], 2);
}

}  // namespace
}  // namespace orlu::pos
