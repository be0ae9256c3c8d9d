// Importing another merchant's shared sales order as a purchase order, and
// the reduction of links to share codes.
#include "network/share_import.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/bindings.h"
#include "base/tasks.h"
#include "cloud/session.h"
#include "network/share_ack.h"
#include "support/binding_fixture.h"
#include "support/order_fixture.h"
#include "support/typed_result.h"

namespace orlu {
namespace {

using testing::error_text;
using testing::succeeded;

// Spaces are trimmed, everything from a ? or # is cut, the text after the last /s/ is taken, and
// the result is trimmed again, so " Ab " becomes Ab. Text without an /s/ segment stays whole, and
// input that is only a query, a fragment or spaces reduces to empty.
TEST(NormalizeShareCode, ReducesLinksToTheirCode) {
  struct Case {
    const char* text;
    const char* code;
  };
  for (const Case& c : std::vector<Case>{
           {"  https://a.example/s/AbC9?x=1#top  ", "AbC9"},
           {"AbC9", "AbC9"},
           {"https://a.example/s/old/s/New1", "New1"},
           {"AbC9#frag", "AbC9"},
           {"abc?x=1", "abc"},
           {"https://a.example/x/AbC9", "https://a.example/x/AbC9"},
           {"?x", ""},
           {"#top", ""},
           {"  ", ""},
           {"https://a.example/s/ Ab ?q", "Ab"},
       }) {
    // The input is shown in brackets so that leading and trailing spaces are visible on failure.
    EXPECT_EQ(normalizeShareCode(c.text), c.code) << "[" << c.text << "]";
  }
}

// Runs the import operations both directly and through their bindings against the cloud fake, with
// a separate seller account as the owner of the shares being imported.
class ShareImportTest : public testing::WithBindings<testing::OrderCloudTest, register_share_bindings> {
 protected:
  void SetUp() override {
    WithBindings::SetUp();
    seller_ = cloud_.add_account("13700000000", "seller@example.com", "secret1", "卖家");
  }
  // A share of the seller with that kind and payload; answers its code.
  std::string share(const std::string& doc_type, Json payload, const std::string& merchant = "卖家商行") {
    return cloud_.add_share(seller_, {{"doc_type", doc_type},
                                      {"title", "销售单 SO1"},
                                      {"merchant_name", merchant},
                                      {"counterparty_name", "小店"},
                                      {"payload", std::move(payload)},
                                      {"ttl_hours", 168}});
  }
  // The amount is quantity times price, as a sharing merchant would send it; the code defaults to
  // empty, so such lines fall back to name matching.
  static Json line(const std::string& name, double qty, double price, const std::string& code = "") {
    return {{"product_name", name}, {"product_code", code},  {"unit", ""},  {"quantity", qty},
            {"price", price},       {"amount", qty * price}, {"remark", ""}};
  }
  // The preview and the list of one's shares as the interface calls them.
  Json preview_answer(const std::string& code_or_link, const std::string& passcode) {
    return call("PsiPreviewShareImport", {code_or_link, passcode});
  }
  Json my_shares_answer() { return call("PsiListMyShares", Json::array()); }
  std::int64_t seller_ = 0;
};

// Each refusal comes after the import request was sent with dry_run false, so the payload is
// checked locally only once fetched, and none of them leaves a purchase order behind.
TEST_F(ShareImportTest, Refusals) {
  sign_in_owner();
  struct Case {
    std::string name;
    std::string doc_type;
    Json payload;
    std::string message;
  };
  // Blank-named lines are dropped before any other check, so two of them leave nothing. In the
  // quantity case the blank line with quantity 0 is skipped silently, and the error names the next
  // line by its untrimmed name. Items that are not an array fail to parse.
  std::vector<Case> cases = {
      {"statement", "statement", Json{{"party_name", "小店"}}, "仅支持把对方的销售单导入为采购单"},
      {"purchase order", "purchase_order", Json{{"items", {line("A", 1, 1)}}}, "仅支持把对方的销售单导入为采购单"},
      {"no lines", "sales_order", Json{{"items", Json::array()}}, "分享单据没有商品明细"},
      {"blank names only", "sales_order", Json{{"items", {line(" ", 1, 1), line("", 2, 2)}}}, "明细为空，无法导入"},
      {"quantity 0", "sales_order", Json{{"items", {line(" ", 0, 1), line(" A ", 0, 1)}}}, "商品「 A 」数量必须大于 0"},
      {"negative price", "sales_order", Json{{"items", {line("A", 1, -1)}}}, "商品「A」单价不能为负数"},
      {"bad payload", "sales_order", Json{{"items", "x"}}, "解析单据明细失败"},
  };
  for (const auto& c : cases) {
    std::string code = share(c.doc_type, c.payload);
    cloud_.clear_received();
    auto r = import_share_as_purchase(code, "");
    EXPECT_FALSE(r) << c.name;
    EXPECT_EQ(error_text(r), c.message) << c.name;
    // The last import request shows the code sent as given, with an empty passcode.
    auto sent = cloud_.last("/api/share/import");
    ASSERT_TRUE(sent.has_value()) << c.name;
    EXPECT_EQ(sent->json(), Json({{"code", code}, {"passcode", ""}, {"dry_run", false}})) << c.name;
  }
  // An unknown code is refused by the cloud, and its text is passed on unchanged.
  EXPECT_EQ(error_text(import_share_as_purchase("NOPE", "")), "分享不存在");
  EXPECT_EQ(count("SELECT COUNT(*) FROM purchase_order"), 0);

  // With no warehouse the payload passes its checks, but there is nowhere to put the order.
  exec("DELETE FROM warehouse");
  EXPECT_EQ(error_text(import_share_as_purchase(share("sales_order", Json{{"items", {line("A", 1, 1)}}}), "")),
            "未找到任何仓库，请先在系统中创建仓库");

  // Without a session all three operations refuse before contacting the cloud, which the empty
  // record of requests confirms.
  cloud::clearSessionLocal();
  cloud_.clear_received();
  EXPECT_EQ(error_text(import_share_as_purchase("C1", "")), "请先登录账号");
  EXPECT_EQ(preview_answer("C1", "")["message"], "请先登录账号");
  EXPECT_EQ(my_shares_answer()["message"], "请先登录账号");
  EXPECT_TRUE(cloud_.received().empty());
}

// Walks one import end to end: a dry-run preview, the real import through its binding, the order
// head and lines written, product matching, and the background acknowledgement.
TEST_F(ShareImportTest, ImportsASharedSalesOrderAsAnUnapprovedPurchaseOrder) {
  sign_in_owner();
  std::int64_t main = add_warehouse("主仓", 1);
  std::int64_t bolt = add_product("螺栓");
  std::int64_t nut = add_product("螺母");
  // The bolt keeps the code OLD but is deleted, so that code belongs to no live product.
  exec("UPDATE product SET code = 'OLD', deleted_at = '2026-01-01' WHERE id = ?", {bolt});
  Json payload = {
      {"order_no", "SO1"},
      {"order_date", "2026-03-05"},
      {"remark", " r "},
      {"items",
       {line("新品", 2, 12, "N-1"), line("  ", 9, 9), line("螺母", 1, 3, "OLD"), line("别名", 4, 1, "C-螺母")}}};
  // A blank merchant name leaves the supplier as the placeholder partner checked below.
  std::string code = share("sales_order", payload, "   ");

  // A padded link is accepted; the preview sends dry_run true, creates nothing, and omits
  // paid_amount from its data.
  auto preview = preview_answer("  https://x.example/s/" + code + "  ", "");
  ASSERT_EQ(preview["success"], true) << preview["message"];
  EXPECT_EQ(preview["data"]["order_no"], "SO1");
  EXPECT_EQ(preview["data"]["items"].size(), 4u);
  EXPECT_FALSE(preview["data"].contains("paid_amount"));
  EXPECT_EQ(cloud_.last("/api/share/import")->json()["dry_run"], true);
  EXPECT_EQ(count("SELECT COUNT(*) FROM purchase_order"), 0);

  std::vector<std::string> lines;
  std::mutex mu;
  // The sink lives to the end of the test and is guarded by a local lock, because the
  // acknowledgement is logged from a background task.
  ScopedShareAckLogSink sink([&](const std::string& l) {
    std::lock_guard lock(mu);
    lines.push_back(l);
  });
  // Through the bound operation, so that the answer is the one the screen reads.
  Json r = call("PsiImportShareAsPurchase", Json::array({code, ""}));
  ASSERT_EQ(r["success"], true) << r.dump();
  EXPECT_EQ(r["message"], "保存成功");
  std::int64_t id = r["data"]["id"].get<std::int64_t>();
  std::string order_no = r["data"]["order_no"].get<std::string>();
  // The remark joins the fixed prefix, the other side's order number in parentheses, and the
  // trimmed remark after a middle dot.
  EXPECT_EQ(scalar("SELECT remark FROM purchase_order WHERE id = ?", {id}).as_text(), "由分享导入（对方单号 SO1） · r");
  EXPECT_EQ(scalar("SELECT warehouse_id FROM purchase_order WHERE id = ?", {id}).as_int(), main);
  EXPECT_EQ(scalar("SELECT order_date FROM purchase_order WHERE id = ?", {id}).as_text(), "2026-03-05");
  // The order is left unapproved: its audit status is 0 or null.
  EXPECT_EQ(scalar("SELECT COALESCE(audit_status, 0) FROM purchase_order WHERE id = ?", {id}).as_int(), 0);
  EXPECT_EQ(scalar("SELECT p.name FROM purchase_order o JOIN partner p ON p.id = o.supplier_id WHERE o.id = ?", {id})
                .as_text(),
            "（未填写）");
  // Blank-named lines are dropped; a code held only by a deleted product
  // falls through to the name; a live code wins over the name.
  auto products = db().Query("SELECT product_id FROM purchase_order_item WHERE order_id = ? ORDER BY id", {id});
  ASSERT_TRUE(products.has_value());
  ASSERT_EQ(products->size(), 3u);
  std::int64_t created = (*products)[0].get_int(0);
  EXPECT_EQ((*products)[1].get_int(0), nut);
  EXPECT_EQ((*products)[2].get_int(0), nut);
  // A created product takes the line's code and name, the unit 个 because the line's unit was
  // empty, the line price as both purchase and sale price, and a remark marking its origin.
  auto made =
      db().QueryRow("SELECT code, name, unit, purchase_price, sale_price, remark FROM product WHERE id = ?", {created});
  ASSERT_TRUE(made.has_value() && made->has_value());
  const db::Row& p = **made;
  EXPECT_EQ(p.get_text("code"), "N-1");
  EXPECT_EQ(p.get_text("name"), "新品");
  EXPECT_EQ(p.get_text("unit"), "个");
  EXPECT_EQ(p.get_double("purchase_price"), 12);
  EXPECT_EQ(p.get_double("sale_price"), 12);
  EXPECT_EQ(p.get_text("remark"), "由分享自动创建");

  // The acknowledgement follows in the background.
  process_tasks().wait_idle();
  EXPECT_EQ(cloud_.shares().front().received_order_no, order_no);
  std::lock_guard lock(mu);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("[share-ack] ok code=" + code + " order_no=" + order_no), std::string::npos) << lines[0];
}

// The prefix stands alone when there is nothing else, a remark is appended after a middle dot, and
// an order number goes in parentheses; a remark of spaces is dropped.
TEST_F(ShareImportTest, RemarkComposition) {
  sign_in_owner();
  struct Case {
    Json head;
    std::string remark;
  };
  for (const Case& c : std::vector<Case>{{Json::object(), "由分享导入"},
                                         {Json{{"remark", "r"}}, "由分享导入 · r"},
                                         {Json{{"order_no", "SO9"}, {"remark", "  "}}, "由分享导入（对方单号 SO9）"}}) {
    Json payload = c.head;
    payload["items"] = {line("A", 1, 1)};
    auto r = import_share_as_purchase(share("sales_order", payload), "");
    ASSERT_TRUE(succeeded(r));
    EXPECT_EQ(r->row.remark, c.remark);
  }
  // Lets the acknowledgements queued by the three imports finish before the fixture is torn down.
  process_tasks().wait_idle();
}

// Unlike the import, the preview accepts any kind of document. The passcode is checked by the
// cloud, a statement without items answers an empty array, and an unparseable reply and a failed
// connection each give their own message.
TEST_F(ShareImportTest, PreviewShowsAnyKindBehindItsPassCode) {
  sign_in_owner();
  std::string code = cloud_.add_share(seller_, {{"doc_type", "statement"},
                                                {"title", "对账单 小店"},
                                                {"merchant_name", "卖家商行"},
                                                {"passcode", "1234"},
                                                {"payload", {{"party_name", "小店"}, {"total_amount", 9}}}});
  EXPECT_EQ(preview_answer(code, "")["message"], "访问口令错误");
  auto r = preview_answer(code, "1234");
  ASSERT_EQ(r["success"], true) << r["message"];
  EXPECT_EQ(r["data"]["doc_type"], "statement");
  EXPECT_EQ(r["data"]["merchant_name"], "卖家商行");
  EXPECT_EQ(r["data"]["total_amount"], 9);
  EXPECT_EQ(r["data"]["items"], Json::array());
  cloud_.script("/api/share/import", testing::FakeReply::ok("not a document"));
  EXPECT_EQ(preview_answer(code, "1234")["message"], "解析分享数据失败");
  // The network message is matched only by its prefix, since the rest comes from the transport.
  testing::ScopedCloudAddress nowhere("http://127.0.0.1:1");
  EXPECT_EQ(preview_answer(code, "1234")["message"].get<std::string>().rfind("网络连接失败：", 0), 0u);
}

// The input reduces to an empty code, so the acknowledgement is logged as skipped with the raw
// input and no request is made; no session is needed to reach that point.
TEST_F(ShareImportTest, AcknowledgingAnEmptyCodeIsSkipped) {
  std::vector<std::string> lines;
  ScopedShareAckLogSink sink([&](const std::string& l) { lines.push_back(l); });
  ackShareReceived("token", "?x", "PO1");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("[share-ack] skip: empty code (input=\"?x\")"), std::string::npos) << lines[0];
  EXPECT_TRUE(cloud_.received().empty());
}

// Only shares owned by the signed-in account are listed; the last account in the fake is the one
// signed in, so the seller's share is left out.
TEST_F(ShareImportTest, ListsMyShares) {
  sign_in_owner();
  cloud_.add_share(seller_, {{"title", "销售单 SO0"}});
  std::int64_t me = cloud_.accounts().back().id;
  cloud_.add_share(me, {{"title", "销售单 SO1"}});
  auto r = my_shares_answer();
  ASSERT_EQ(r["success"], true) << r["message"];
  ASSERT_EQ(r["data"].size(), 1u);
  EXPECT_EQ(r["data"][0]["title"], "销售单 SO1");
  // An items field that is not an array fails the parse.
  cloud_.script("/api/share/list", testing::FakeReply::ok({{"items", "none"}}));
  EXPECT_EQ(my_shares_answer()["message"], "解析分享列表失败");
}

}  // namespace
}  // namespace orlu
