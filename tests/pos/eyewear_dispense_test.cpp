// One-step eyewear dispensing on an eyewear book with the local fake of the
// cloud service: the refusals before anything is saved and what they leave,
// the sale with its stock, wallet booking, payments and processing order,
// the failures after the save, and the warnings of the steps that follow it.
#include "pos/eyewear_dispense.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/bindings.h"
#include "base/json.h"
#include "cloud/session.h"
#include "core/orders/sales_orders.h"
#include "industry/eyewear/eyewear_fixture.h"
#include "support/binding_fixture.h"
#include "support/cloud_fixture.h"
#include "support/order_fixture.h"
#include "support/typed_result.h"

namespace orlu::pos {
namespace {

// Cloud-side id of the test member; SetUp links it to the local member through master_map, and the
// fake wallet is set and read under this id.
constexpr std::int64_t kCloudMember = 601;
// Refusal text for stored value and points while signed out of the cloud; the warnings below are
// built from it.
constexpr const char* kSignedOut = "储值/积分为联网功能，请先登录云端账号";

// Stacks an eyewear book, a fake cloud service, order helpers and the order bindings, so a test
// can call eyewear_dispense directly or through the bound PsiEyewearDispense operation.
class EyewearDispense
    : public testing::WithBindings<testing::WithOrders<testing::WithFakeCloud<industry::eyewear::EyewearTest>>,
                                   register_order_bindings> {
 protected:
  void SetUp() override {
    WithBindings::SetUp();
    warehouse_ = add_warehouse("门店", 1);
    member_ = add_member("会员甲");
    // Links the cloud member id to the local member row.
    exec("INSERT INTO master_map (table_name, cloud_id, local_id) VALUES ('vip_member', ?, ?)",
         {kCloudMember, member_});
    // Each product starts with 10 units in the one warehouse, and the lens also gets an SKU with
    // 10 units of SKU stock, so every stock check below starts from 10.
    frame_ = stocked("镜架A");
    lens_ = stocked("镜片B");
    care_ = stocked("护理液C");
    lens_sku_ = exec(
        "INSERT INTO product_sku (product_id, attr1_name, attr1_value, attr2_name, attr2_value, status) "
        "VALUES (?, 'SPH', '-2.00', 'CYL', '0.00', 1)",
        {lens_});
    exec("INSERT INTO stock_sku (product_id, sku_id, warehouse_id, quantity) VALUES (?, ?, ?, 10)",
         {lens_, lens_sku_, warehouse_});
  }
  std::int64_t stocked(const std::string& name) {
    const std::int64_t id = add_product(name);
    set_stock(id, warehouse_, 10, 1);
    return id;
  }
  // Builds one request line; quantity defaults to 1 and the other fields keep PsiDispenseItem's
  // defaults.
  static PsiDispenseItem item(std::string type, std::int64_t product, std::string name, double price,
                              double quantity = 1) {
    PsiDispenseItem i;
    i.item_type = std::move(type);
    i.product_id = product;
    i.product_name = std::move(name);
    i.price = price;
    i.quantity = quantity;
    return i;
  }
  // Every request is for the SetUp member; a test that needs no member clears member_id
  // afterwards.
  PsiDispenseRequest request(std::vector<PsiDispenseItem> items) const {
    PsiDispenseRequest r;
    r.member_id = member_;
    r.items = std::move(items);
    return r;
  }
  // Frame 300, both lenses 200 (the right one with its SKU and powers), care 50.
  PsiDispenseRequest glasses() const {
    // Only the right lens carries the SKU and powers, so only it moves SKU stock and only its
    // processing line shows them.
    auto od = item("lens_od", lens_, "镜片B -2.00/0.00", 200);
    od.sku_id = lens_sku_;
    od.sph = -2;
    od.axis = 90;
    od.remark = "右眼";
    return request({item("frame", frame_, "镜架A", 300), od, item("lens_os", lens_, "镜片B", 200),
                    item("care", care_, "护理液C", 50)});
  }
  // The bound operation's answer, as the interface receives it.
  Json dispense(const PsiDispenseRequest& r) { return call("PsiEyewearDispense", Json::array({Json(r)})); }
  // rows counts a whole table; text and number read one value from any query.
  std::int64_t rows(const std::string& table) { return count("SELECT COUNT(*) FROM " + table); }
  std::string text(const std::string& sql, const db::Params& params = {}) { return scalar(sql, params).as_text(); }
  double number(const std::string& sql, const db::Params& params = {}) { return scalar(sql, params).as_double(); }

  // Ids filled in by SetUp; zero until then.
  std::int64_t warehouse_ = 0;
  std::int64_t member_ = 0;
  std::int64_t frame_ = 0;
  std::int64_t lens_ = 0;
  std::int64_t care_ = 0;
  std::int64_t lens_sku_ = 0;
};

// Each refusal comes before the sale is saved, but a package line earlier in the request has
// already created its service product, which is why only the last case adds one.
TEST_F(EyewearDispense, RefusalsBeforeTheSaleLeaveOnlyTheServiceProductsOfEarlierLines) {
  const std::int64_t products = rows("product");
  PsiDispenseRequest no_member = glasses();
  no_member.member_id = 0;
  auto frame_unknown = request({item("frame", 0, "无档镜架", 100)});
  // The package line passes and creates its product; the frame line with quantity 0 is then
  // refused.
  auto second_empty = request({item("package", 0, "套餐-学生A", 399), item("frame", frame_, "镜架A", 300, 0)});

  struct Case {
    PsiDispenseRequest request;
    std::string message;
    std::int64_t new_products;
  };
  // A package line with a blank name is refused as not on file, with the name kept as given in the
  // message.
  const std::vector<Case> cases = {
      {no_member, "请选择会员", 0},
      {request({}), "请添加商品明细", 0},
      {frame_unknown, "商品未建档：无档镜架", 0},
      {request({item("package", 0, "  ", 10)}), "商品未建档：  ", 0},
      {second_empty, "明细数量不能为0：镜架A", 1},
  };
  // All cases run on the same book, so the product count is compared with the start of the test
  // each time.
  for (const auto& c : cases) {
    auto r = eyewear_dispense(c.request);
    ASSERT_FALSE(r) << c.message;
    EXPECT_EQ(r.error().kind, ErrorKind::invalid_input) << c.message;
    EXPECT_EQ(testing::error_text(r), c.message);
    EXPECT_EQ(rows("product"), products + c.new_products) << c.message;
  }
  // The newest product is the one the package line of the last case made.
  EXPECT_EQ(text("SELECT name FROM product ORDER BY id DESC LIMIT 1"), "套餐-学生A");
  EXPECT_EQ(rows("sales_order"), 0);
  EXPECT_EQ(rows("processing_order"), 0);
  // None of these refusals reached the fake cloud.
  EXPECT_TRUE(cloud_.received().empty());

  // Without the eyewear tables nothing else is looked at.
  exec("DROP TABLE processing_order");
  // An empty request gets the plugin message rather than the member message, so the table check
  // comes before the member check.
  PsiDispenseRequest nothing;
  EXPECT_EQ(testing::error_text(eyewear_dispense(nothing)), "请先启用眼镜光学行业插件");
  EXPECT_EQ(testing::error_text(eyewear_dispense(second_empty)), "请先启用眼镜光学行业插件");
  // Still one above the start after the two refused calls.
  EXPECT_EQ(rows("product"), products + 1);
}

TEST_F(EyewearDispense, GlassesWithProcessingAreSoldApprovedPaidAndSentToTheWorkshop) {
  sign_in_owner();
  // An empty wallet is enough: nothing is taken from it, only points are earned.
  cloud_.set_vip_wallet(kCloudMember, {0, 0});
  exec(
      "INSERT INTO prescription (id, rx_no, customer_id, rx_date, od_axis, od_ph, os_axis, os_ph) "
      "VALUES (5, 'RX1', ?, '2026-12-01', 90, 1.5, 80, 2.5)",
      {member_});
  PsiDispenseRequest r = glasses();
  r.prescription_id = 5;
  r.package_id = 3;
  r.need_processing = true;
  r.process_mode = "outsource";
  r.outsource_factory = "明月加工厂";
  r.expect_date = "2026-12-20";
  r.process_fee = 30;
  r.remark = "加急 ";
  // Cash 730 matches the processing order's total below, frame 300 plus lenses 400 plus the fee
  // 30, not the 780 of the four lines.
  r.pay_lines = {{"cash", 730}};

  // Goes through the bound operation so the JSON answer, with its success flag, message and data,
  // is what gets checked.
  Json answer = call("PsiEyewearDispense", Json::array({Json(r)}));
  ASSERT_EQ(answer["success"], true) << answer.dump();
  const Json& data = answer["data"];
  const std::string so = data["sales_order_no"];
  const std::string po = data["processing_order_no"];
  // The sale number's running part is not fixed here, while the first processing order of the day
  // ends in 001.
  EXPECT_TRUE(so.starts_with("SO20261214")) << so;
  EXPECT_EQ(po, "PO20261214001");
  EXPECT_EQ(answer["message"], "配镜开单完成：" + so + "，加工单 " + po);
  // 300 + 200 + 200 + 50 = 780, the four requested lines; the 30 fee line is not part of this
  // figure.
  EXPECT_EQ(data["total_amount"], 780.0);
  EXPECT_EQ(data["warnings"], Json::array());
  const std::int64_t sale = data["sales_order_id"];
  const std::int64_t order = data["processing_order_id"];

  // The sale: approved, stock out for the tracked lines and the lens SKU, paid in cash.
  EXPECT_EQ(count("SELECT audit_status FROM sales_order WHERE id = ?", {sale}), 1);
  // count returns the first column of the first row, so it also reads single ids here.
  EXPECT_EQ(count("SELECT member_id FROM sales_order WHERE id = ?", {sale}), member_);
  EXPECT_EQ(count("SELECT warehouse_id FROM sales_order WHERE id = ?", {sale}), warehouse_);
  // The sale's remark is a fixed prefix, the request remark, then the processing order number in
  // brackets.
  EXPECT_EQ(text("SELECT remark FROM sales_order WHERE id = ?", {sale}), "配镜开单 加急 [加工单 " + po + "]");
  EXPECT_EQ(stock_qty(frame_, warehouse_), 9);
  // Each tracked line moves one unit; the lens is on two lines, so it drops from 10 to 8.
  EXPECT_EQ(stock_qty(lens_, warehouse_), 8);
  EXPECT_EQ(stock_qty(care_, warehouse_), 9);
  // Only the right-lens line names the SKU, so SKU stock drops by one, from 10 to 9.
  EXPECT_EQ(number("SELECT quantity FROM stock_sku WHERE sku_id = ?", {lens_sku_}), 9);
  EXPECT_EQ(number("SELECT paid_amount FROM sales_order WHERE id = ?", {sale}), 730);

  // The fee: a line of a service product that moves no stock.
  const std::int64_t fee = count("SELECT id FROM product WHERE name = '配镜加工费'");
  // The fee product is created on demand as an untracked service priced at the fee.
  EXPECT_EQ(text("SELECT unit || '|' || purchase_price || '|' || sale_price || '|' || status || '|' || track_stock || "
                 "'|' || remark FROM product WHERE id = ?",
                 {fee}),
            "项|0.0|30.0|1|0|配镜开单自动创建（虚拟服务）");
  EXPECT_EQ(text("SELECT unit || '|' || unit_factor || '|' || quantity || '|' || price FROM sales_order_item "
                 "WHERE order_id = ? AND product_id = ?",
                 {sale, fee}),
            "项|1.0|1.0|30.0");
  // As an untracked product the fee line writes no stock log.
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_log WHERE product_id = ?", {fee}), 0);
  // Exactly four lines, the requested ones, carry the goods unit; the fee line carries its own.
  EXPECT_EQ(count("SELECT COUNT(*) FROM sales_order_item WHERE order_id = ? AND unit = '件'", {sale}), 4);
  // The SKU id and remark of the right lens travel to its sales line.
  EXPECT_EQ(count("SELECT sku_id FROM sales_order_item WHERE order_id = ? AND remark = '右眼'", {sale}), lens_sku_);

  // The processing order.
  EXPECT_EQ(text("SELECT order_no || '|' || prescription_id || '|' || customer_id || '|' || sales_order_id || '|' || "
                 "process_mode || '|' || outsource_factory || '|' || order_date || '|' || expect_date || '|' || "
                 "od_axis || '|' || od_ph || '|' || os_axis || '|' || os_ph || '|' || frame_amount || '|' || "
                 "lens_amount || '|' || process_fee || '|' || total_amount || '|' || discount_amount || '|' || "
                 "final_amount || '|' || package_id || '|' || status || '|' || remark "
                 "FROM processing_order WHERE id = ?",
                 {order}),
            po + "|5|" + std::to_string(member_) + "|" + std::to_string(sale) +
                "|outsource|明月加工厂|2026-12-14|2026-12-20|90|1.5|80|2.5|300.0|400.0|30.0|730.0|0.0|730.0|3|"
                "pending|销售单 " +
                so);
  // Processing lines keep request order; lines without an SKU or powers store 0 and an empty
  // remark, and only the right lens shows -2 and axis 90.
  EXPECT_EQ(text("SELECT group_concat(item_type || ':' || product_id || ':' || sku_id || ':' || amount || ':' || sph "
                 "|| ':' || axis || ':' || remark, ',') FROM (SELECT * FROM processing_order_item WHERE order_id = ? "
                 "ORDER BY id)",
                 {order}),
            "frame:" + std::to_string(frame_) + ":0:300.0:0.0:0:,lens_od:" + std::to_string(lens_) + ":" +
                std::to_string(lens_sku_) + ":200.0:-2.0:90:右眼,lens_os:" + std::to_string(lens_) +
                ":0:200.0:0.0:0:,care:" + std::to_string(care_) + ":0:50.0:0.0:0:");

  // The member earned the points of the whole sale.
  auto sent = cloud_.last("/api/vip/consume");
  ASSERT_TRUE(sent);
  // Points are earned on the 780 of the requested lines, with nothing used to reduce that base.
  EXPECT_EQ(sent->json()["points_earned"], 780);
  // The request id ties the wallet booking to the sale number.
  EXPECT_EQ(sent->json()["request_id"], "so-" + so);
}

TEST_F(EyewearDispense, StoredValueAndPointsAreBookedAndPaidBesideThePayLines) {
  sign_in_owner();
  // The wallet holds a balance of 150 and 3000 points.
  cloud_.set_vip_wallet(kCloudMember, {150, 3000});
  PsiDispenseRequest r = request({item("frame", frame_, "镜架A", 250, 2)});
  // Two frames at 250 make 500, paid as cash 380 plus stored value 100 plus points worth 20; the
  // zero wechat line leaves no payment record.
  r.pay_lines = {{"cash", 380}, {"wechat", 0}};
  r.balance_amount = 100;
  r.points_used = 2000;
  r.points_value = 20;

  Json done = dispense(r);
  ASSERT_EQ(done["success"], true) << done.dump();
  const std::string so = done["data"]["sales_order_no"];
  EXPECT_EQ(done["message"], "配镜开单完成：" + so);
  // Without need_processing no processing order is made, and the answer reports id 0 and an empty
  // number.
  EXPECT_EQ(done["data"]["processing_order_id"], 0);
  EXPECT_EQ(done["data"]["processing_order_no"], "");
  EXPECT_EQ(rows("processing_order"), 0);

  auto sent = cloud_.last("/api/vip/consume");
  ASSERT_TRUE(sent);
  const Json body = sent->json();
  EXPECT_EQ(body["balance_amount"], 100.0);
  EXPECT_EQ(body["points_used"], 2000);
  EXPECT_EQ(body["points_earned"], 480) << "earn base 500 - 20, the stored value not deducted";
  EXPECT_EQ(body["request_id"], "so-" + so);
  // 150 - 100 = 50 left in the fake wallet.
  EXPECT_EQ(cloud_.vip_wallet(kCloudMember).balance, 50);

  const std::int64_t sale = done["data"]["sales_order_id"];
  // Stored value and points become payment records after the pay lines, all with the same remark.
  EXPECT_EQ(
      text("SELECT group_concat(pay_method || ':' || amount || ':' || remark, ',') FROM (SELECT * FROM payment_record "
           "WHERE biz_type = 'sales' AND order_id = ? ORDER BY id)",
           {sale}),
      "cash:380.0:配镜开单收款,balance:100.0:配镜开单收款,points:20.0:配镜开单收款");
  // With 500 of 500 paid, the sale reaches payment status 2.
  EXPECT_EQ(count("SELECT payment_status FROM sales_order WHERE id = ?", {sale}), 2);
}

TEST_F(EyewearDispense, AWalletRefusalStopsWhenMoneyWasUsedAndOnlyWarnsForPointsToEarn) {
  // Stored value beyond the balance: the sale stays approved, unpaid, unprocessed.
  sign_in_owner();
  // Only 50 of stored value against the 100 asked for.
  cloud_.set_vip_wallet(kCloudMember, {50, 0});
  PsiDispenseRequest r = glasses();
  r.need_processing = true;
  r.balance_amount = 100;
  r.pay_lines = {{"cash", 650}};
  // The fake wallet refuses the booking, and because money was to come from it, the call fails
  // after the sale was approved.
  auto refused = eyewear_dispense(r);
  ASSERT_FALSE(refused);
  const std::string so = text("SELECT order_no FROM sales_order");
  // The message names the sale, says it was approved and shipped but the wallet booking failed,
  // and ends with the wallet's reason.
  EXPECT_EQ(testing::error_text(refused), "销售单 " + so + " 已审核出库，但会员储值/积分入账失败：余额不足");
  EXPECT_EQ(count("SELECT audit_status FROM sales_order"), 1);
  // After such a failure neither the cash line's payment nor the processing order is written.
  EXPECT_EQ(rows("payment_record"), 0);
  EXPECT_EQ(rows("processing_order"), 0);

  // Nothing used and signed out: the points are not earned, the rest is done.
  cloud::clearSessionLocal();
  // The same request again, signed out and using no stored value, makes a second sale.
  r.balance_amount = 0;
  Json warned = dispense(r);
  ASSERT_EQ(warned["success"], true) << warned.dump();
  const std::string warning = std::string("会员积分累计失败：") + kSignedOut;
  // With nothing to take from the wallet, failing to earn points is only a warning, added to the
  // message in brackets.
  EXPECT_EQ(warned["data"]["warnings"], Json::array({warning}));
  EXPECT_EQ(warned["message"], "配镜开单完成：" + warned["data"]["sales_order_no"].get<std::string>() + "，加工单 " +
                                   warned["data"]["processing_order_no"].get<std::string>() + "（" + warning + "）");
  EXPECT_EQ(rows("payment_record"), 1);
  // These counts include the first, refused sale, which wrote neither.
  EXPECT_EQ(rows("processing_order"), 1);
}

TEST_F(EyewearDispense, PackagesFindTheirServiceProductByTheTrimmedNameAndTheWorkshopDatesToday) {
  // An existing product of that name counts whatever its status or tracking.
  const std::int64_t care_service =
      exec("INSERT INTO product (code, name, status, track_stock) VALUES ('X1', '镜片护理服务', 0, 1)");
  set_stock(care_service, warehouse_, 10, 1);
  // One in the recycle bin does not.
  const std::int64_t binned =
      exec("INSERT INTO product (code, name, deleted_at) VALUES ('X2', '套餐-学生A', '2026-12-01 10:00:00')");
  // Dispensed twice with the same package name, the second time padded with spaces.
  std::vector<std::int64_t> packages;
  for (const char* name : {"套餐-学生A", "  套餐-学生A  "}) {
    PsiDispenseRequest r = request({item("package", 0, name, 399), item("service", 0, "镜片护理服务", 20)});
    r.need_processing = true;
    // A blank process mode falls back to self.
    r.process_mode = "   ";
    // The sale takes this order date; the processing order does not.
    r.order_date = "2026-12-01";
    Json done = dispense(r);
    ASSERT_EQ(done["success"], true) << done.dump();
    const std::int64_t sale = done["data"]["sales_order_id"];
    const std::int64_t order = done["data"]["processing_order_id"];
    EXPECT_EQ(text("SELECT order_date FROM sales_order WHERE id = ?", {sale}), "2026-12-01");
    // The processing order is dated by the day of the run, not by the requested order date.
    EXPECT_EQ(text("SELECT order_date || '|' || process_mode FROM processing_order WHERE id = ?", {order}),
              "2026-12-14|self");
    // Only the package line goes to the workshop; the service line is sold but not processed.
    EXPECT_EQ(text("SELECT group_concat(item_type) FROM processing_order_item WHERE order_id = ?", {order}), "package");
    // The service line reuses the existing product of that name although it is inactive and tracks
    // stock.
    EXPECT_EQ(
        count("SELECT COUNT(*) FROM sales_order_item WHERE order_id = ? AND product_id = ?", {sale, care_service}), 1);
    packages.push_back(count("SELECT product_id FROM processing_order_item WHERE order_id = ?", {order}));
  }
  // The binned product plus one newly made package product; the padded name found the new one
  // instead of making a third.
  EXPECT_EQ(count("SELECT COUNT(*) FROM product WHERE name LIKE '%套餐-学生A%'"), 2);
  EXPECT_EQ(packages[0], packages[1]);
  EXPECT_NE(packages[0], binned);
  // The package product made here tracks no stock.
  EXPECT_EQ(count("SELECT track_stock FROM product WHERE id = ?", {packages[0]}), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM product WHERE name = '配镜加工费'"), 0) << "no fee, no fee product";
}

TEST_F(EyewearDispense, FailuresOfTheSaveAndTheApprovalNameWhatStaysBehind) {
  // The save's own refusal comes back unchanged.
  PsiDispenseRequest negative = request({item("package", 0, "套餐-B", -5)});
  // A negative price is refused by the sales order save itself, with the same text it gives for
  // any line priced at -5.
  auto save_refused = eyewear_dispense(negative);
  ASSERT_FALSE(save_refused);
  EXPECT_EQ(testing::error_text(save_refused),
            testing::error_text(
                core::save_sales_order(db(), testing::sales_order(warehouse_, {testing::sales_line(frame_, 1, -5)}))));
  EXPECT_EQ(rows("sales_order"), 0);
  // The package product was made before the save refused, and it stays.
  EXPECT_EQ(count("SELECT COUNT(*) FROM product WHERE name = '套餐-B'"), 1);

  // More frames than in stock: the sale stays a draft.
  auto unapproved = eyewear_dispense(request({item("frame", frame_, "镜架A", 300, 11)}));
  // 11 frames against 10 in stock: the save succeeds but the approval fails.
  ASSERT_FALSE(unapproved);
  const std::string unapproved_text = testing::error_text(unapproved);
  const std::string so = text("SELECT order_no FROM sales_order");
  // The message names the draft and adds the approval's reason after this prefix, which the size
  // check requires to be non-empty.
  EXPECT_TRUE(unapproved_text.starts_with("销售单 " + so + " 已保存为草稿，但审核出库失败：")) << unapproved_text;
  EXPECT_GT(unapproved_text.size(), ("销售单 " + so + " 已保存为草稿，但审核出库失败：").size());
  EXPECT_EQ(count("SELECT audit_status FROM sales_order"), 0);
  // Stock stays at 10 because the draft was never approved.
  EXPECT_EQ(stock_qty(frame_, warehouse_), 10);
}

TEST_F(EyewearDispense, ProcessingOrderFailuresAreWarningsAndAMissingLineIsNeverReportedComplete) {
  PsiDispenseRequest r = glasses();
  r.need_processing = true;
  // A trigger refuses only the care line of a processing order.
  exec(
      "CREATE TRIGGER refuse_care BEFORE INSERT ON processing_order_item WHEN NEW.item_type = 'care' "
      "BEGIN SELECT RAISE(ABORT, '明细被拒'); END");
  // This test never signs in, so earning points also fails, as a warning.
  Json partial = dispense(r);
  ASSERT_EQ(partial["success"], true) << partial.dump();
  const std::string point_warning = std::string("会员积分累计失败：") + kSignedOut;
  // Warnings keep their order, points first, and the message joins them inside one pair of
  // brackets.
  EXPECT_EQ(partial["data"]["warnings"], Json::array({point_warning, "加工单明细写入失败：明细被拒"}));
  EXPECT_TRUE(
      partial["message"].get<std::string>().ends_with("（" + point_warning + "；加工单明细写入失败：明细被拒）"));
  // The other three lines stay: the order is kept with the care line missing.
  EXPECT_EQ(count("SELECT COUNT(*) FROM processing_order_item WHERE order_id = ?",
                  {partial["data"]["processing_order_id"].get<std::int64_t>()}),
            3);

  // Now the processing order itself is refused.
  exec("CREATE TRIGGER refuse_order BEFORE INSERT ON processing_order BEGIN SELECT RAISE(ABORT, '加工单被拒'); END");
  Json failed = dispense(r);
  ASSERT_EQ(failed["success"], true) << failed.dump();
  const std::string so = failed["data"]["sales_order_no"];
  // The sale still succeeds; the failed creation is only a warning.
  EXPECT_EQ(failed["message"], "配镜开单完成：" + so + "（" + point_warning + "；加工单创建失败：加工单被拒）");
  EXPECT_EQ(failed["data"]["processing_order_id"], 0);
  EXPECT_EQ(failed["data"]["processing_order_no"], "");
  // Without a processing order the remark gets no bracketed number.
  EXPECT_EQ(text("SELECT remark FROM sales_order WHERE order_no = ?", {so}), "配镜开单");
  // Only the order from the first call exists.
  EXPECT_EQ(rows("processing_order"), 1);
}

TEST_F(EyewearDispense, WithoutAnOpenBookNothingIsLookedAt) {
  expect_each_needs_an_open_book({"PsiEyewearDispense"});
  // With a book open, an empty request object is refused for its missing member.
  Json refused = call("PsiEyewearDispense", Json::array({Json::object()}));
  EXPECT_EQ(refused["message"], "请选择会员");
}

}  // namespace
}  // namespace orlu::pos
