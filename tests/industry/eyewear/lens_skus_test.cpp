// Lens SKUs: saving a power matrix (ids kept for the powers that stay), the
// SKU list in text order, the matrix in numeric order with stock and boxes,
// the restock hints, and the readable box paths.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/module_action_answer.h"
#include "industry/action_entry.h"
#include "industry/eyewear/lens_skus.h"
#include "industry/eyewear/sku_locations.h"
#include "lens_fixture.h"
#include "support/book_fixture.h"

namespace orlu::industry::eyewear {
namespace {

// The generator's default matrix: sphere -8 to 4 and cylinder -4 to 0, both by 0.25.
Json default_matrix() {
  // Integer steps scaled by 0.25 avoid accumulated floating error: 49 sphere values times 17
  // cylinder values gives 833 SKUs.
  Json skus = Json::array();
  for (int s = -32; s <= 16; ++s) {
    for (int c = -16; c <= 0; ++c) {
      skus.push_back({{"attr1_name", "SPH"},
                      {"attr1_value", lens_power_text(s * 0.25)},
                      {"attr2_name", "CYL"},
                      {"attr2_value", lens_power_text(c * 0.25)},
                      {"sale_price", 80}});
    }
  }
  return skus;
}

Json entry(const std::string& sph, const std::string& cyl, double price) {
  return {
      {"attr1_name", "SPH"}, {"attr1_value", sph}, {"attr2_name", "CYL"}, {"attr2_value", cyl}, {"sale_price", price}};
}

class LensSkus : public LensBookTest {
 protected:
  // sph/cyl → id of every SKU of the product.
  std::map<std::string, std::int64_t> ids_of(std::int64_t product_id) {
    std::map<std::string, std::int64_t> ids;
    for (const auto& row : data_of("ListProductSkus", {{"product_id", product_id}})) {
      // Keyed as "sph/cyl", for example "-1.00/-0.50", so two saves can be compared by power
      // regardless of id order.
      ids[row["attr1_value"].get<std::string>() + "/" + row["attr2_value"].get<std::string>()] = row["id"];
    }
    return ids;
  }
};

TEST(LensPowers, TextsHaveTwoDecimalsAndNoNegativeZero) {
  struct Case {
    double power;
    const char* text;
  };
  // -0.001 and -0.0 print as "0.00", never "-0.00"; the half-hundredth cases 1.255, 0.125 and
  // -0.005 fix the rounding direction the formatter must keep.
  const Case cases[] = {{-2, "-2.00"},    {-0.5, "-0.50"}, {0, "0.00"},     {-0.0, "0.00"},
                        {-0.001, "0.00"}, {0.004, "0.00"}, {4, "4.00"},     {1.255, "1.25"},
                        {-8, "-8.00"},    {0.125, "0.12"}, {10.5, "10.50"}, {-0.005, "-0.01"}};
  for (const auto& c : cases) EXPECT_EQ(lens_power_text(c.power), c.text) << c.power;
  struct Value {
    const char* text;
    double value;
  };
  // Only a whole numeric text is read: a leading "+" and an exponent are accepted, while empty
  // text, a leading space, trailing junk, "nan" and "+-1" all give 0.
  const Value values[] = {{"-1.00", -1}, {"+2.50", 2.5}, {"0.00", 0}, {"", 0},    {"abc", 0},
                          {"1.5x", 0},   {" 1", 0},      {"nan", 0},  {"+-1", 0}, {"1e1", 10}};
  for (const auto& v : values) EXPECT_EQ(lens_power_value(v.text), v.value) << v.text;
}

TEST(LensBoxes, PathsReadAsNames) {
  const LocationNames names = {{"1", "A区"}, {"5", "货架5"}, {"12", "盒12"}, {"7", ""}};
  struct Case {
    const char* path;
    const char* names;
  };
  // Segments are split on "/", empty segments are skipped, and ids that are absent from the map or
  // have an empty name are dropped; the remaining names are joined with "/".
  const Case cases[] = {
      {"/1/5/12/", "A区/货架5/盒12"},
      {"1/5/12", "A区/货架5/盒12"},
      {"/1/99/12/", "A区/盒12"},
      {"/1/7/12/", "A区/盒12"},
      {"", ""},
      {"//", ""},
      {"/99/", ""},
      {"/1//12/", "A区/盒12"},
      {"///5///", "货架5"},
  };
  for (const auto& c : cases) EXPECT_EQ(pathToNames(c.path, names), c.names) << c.path;
}

TEST_F(LensSkus, ProductIdIsRequiredByEveryAction) {
  auto p = product("单光镜片");
  sku(p, "-1.00", "0.00");
  // product_id must be a nonzero JSON integer: zero, absence, empty text, a quoted number, a
  // fraction, and JSON that does not parse all get the same refusal.
  const char* texts[] = {R"({"product_id":0})",  "{}", "", R"({"product_id":"12"})", R"({"product_id":12.5})",
                         R"({"product_id":12,})"};
  for (const char* action : {"ListProductSkus", "SaveProductSkus", "GetLensMatrix", "GetLensRestockInfo"}) {
    for (const char* text : texts) {
      auto out = call(action, text);
      EXPECT_EQ(Json(out), Json({{"success", false}, {"message", "product_id 必填"}})) << action << " " << text;
    }
  }
  // None of the refused calls wrote a SKU, so only the one made before them remains.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM product_sku").as_int(), 1);
}

TEST_F(LensSkus, SavingAgainKeepsTheIdsOfThePowersThatStay) {
  auto p = product("单光镜片");
  auto other = product("另一镜片");
  auto foreign = sku(other, "-1.00", "-0.50");
  auto saved = call("SaveProductSkus", to_text(Json{{"product_id", p}, {"skus", default_matrix()}}));
  ASSERT_TRUE(saved.success) << saved.message;
  // 833 = 49 sphere values times 17 cylinder values.
  EXPECT_EQ(saved.message, "已保存 833 个 SKU");
  auto before = ids_of(p);
  ASSERT_EQ(before.size(), 833u);

  // A box and stock rows of a SKU that stays, and one taken out of use.
  auto kept = before.at("-1.00/-0.50");
  auto box = location("A区", "/");
  exec("UPDATE wh_location SET bound_sku_id = ? WHERE id = ?", {kept, box});
  stock(kept, 1, 4);
  // The box, the stock row and the out-of-use status all belong to SKUs that the second save
  // keeps.
  exec("UPDATE product_sku SET status = 0 WHERE id = ?", {before.at("0.00/0.00")});

  Json ten = Json::array();
  for (const char* sph : {"-1.00", "0.00", "2.00", "4.00", "-8.00"}) {
    for (const char* cyl : {"-0.50", "0.00"}) ten.push_back(entry(sph, cyl, 120));
  }
  saved = call("SaveProductSkus", to_text(Json{{"product_id", p}, {"skus", ten}}));
  ASSERT_TRUE(saved.success) << saved.message;
  EXPECT_EQ(saved.message, "已保存 10 个 SKU");
  auto after = ids_of(p);
  ASSERT_EQ(after.size(), 10u);
  // Every one of the 10 powers that stay keeps the id it had in the 833-row save; the other 823
  // rows are removed.
  for (const auto& [powers, id] : after) EXPECT_EQ(id, before.at(powers)) << powers;

  // The new values are taken and every SKU is in use again.
  EXPECT_EQ(
      scalar("SELECT COUNT(*) FROM product_sku WHERE product_id = ? AND status = 1 AND sale_price = 120", {p}).as_int(),
      10);
  auto matrix = data_of("GetLensMatrix", {{"product_id", p}});
  ASSERT_EQ(matrix.size(), 10u);
  bool found = false;
  for (const auto& cell : matrix) {
    // Stock and the box binding follow the kept SKU id, which is why keeping ids matters.
    if (cell["sku_id"] != kept) continue;
    found = true;
    EXPECT_EQ(cell["location_id"], box);
    EXPECT_EQ(cell["location"], "A区");
    EXPECT_EQ(cell["quantity"], 4.0);
  }
  EXPECT_TRUE(found);
  // Another product's SKUs are never touched.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM product_sku WHERE id = ?", {foreign}).as_int(), 1);

  // A new power is added beside the kept ones; an empty list removes them all.
  Json eleven = ten;
  eleven.push_back(entry("6.00", "0.00", 99));
  ASSERT_TRUE(call("SaveProductSkus", to_text(Json{{"product_id", p}, {"skus", eleven}})).success);
  auto grown = ids_of(p);
  EXPECT_EQ(grown.size(), 11u);
  EXPECT_EQ(grown.at("-1.00/-0.50"), kept);
  // A new power gets a fresh id above every earlier one, including the last of the first 833.
  EXPECT_GT(grown.at("6.00/0.00"), before.at("4.00/0.00"));
  // An empty list is a valid save and deletes all of the product's SKUs.
  ASSERT_TRUE(call("SaveProductSkus", to_text(Json{{"product_id", p}, {"skus", Json::array()}})).success);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM product_sku WHERE product_id = ?", {p}).as_int(), 0);
}

TEST_F(LensSkus, DuplicatePowersFailAndChangeNothing) {
  auto p = product("单光镜片");
  ASSERT_TRUE(call("SaveProductSkus",
                   to_text(Json{{"product_id", p}, {"skus", {entry("-1.00", "0.00", 50), entry("-2.00", "0.00", 50)}}}))
                  .success);
  auto before = ids_of(p);
  // Inserting a copy of an existing key directly gives the database's exact unique-constraint text
  // for comparison.
  auto expected = db().Exec(
      "INSERT INTO product_sku (product_id, attr1_value, attr2_value, attr3_value) "
      "SELECT product_id, attr1_value, attr2_value, attr3_value FROM product_sku LIMIT 1");
  ASSERT_FALSE(expected);
  // Both an existing power and a new one given twice.
  for (const auto& twice : {Json{entry("-1.00", "0.00", 70), entry("-1.00", "0.00", 80)},
                            Json{entry("-3.00", "0.00", 70), entry("-3.00", "0.00", 80)}}) {
    auto out = call("SaveProductSkus", to_text(Json{{"product_id", p}, {"skus", twice}}));
    EXPECT_FALSE(out.success);
    // A power given twice in one save hits the same unique index; the action reports
    // kDatabaseFailure followed by the database's own message.
    EXPECT_EQ(out.message, std::string(kDatabaseFailure) + expected.error().message);
    EXPECT_EQ(ids_of(p), before);
    // The whole save is undone: the ids are unchanged and the prices still sum to 50 + 50.
    EXPECT_EQ(scalar("SELECT SUM(sale_price) FROM product_sku WHERE product_id = ?", {p}).as_double(), 100);
  }
}

TEST_F(LensSkus, ListIsInTextOrderAndMatrixInNumericOrder) {
  auto p = product("单光镜片");
  auto a = sku(p, "-1.00", "0.00");
  auto b = sku(p, "-0.25", "0.00");
  auto c = sku(p, "10.00", "0.00");
  auto d = sku(p, "0.00", "-0.50");
  auto e = sku(p, "0.00", "0.00", 0);
  auto f = sku(p, "0.00", "-1.00");
  std::vector<std::int64_t> listed;
  for (const auto& row : data_of("ListProductSkus", {{"product_id", p}})) listed.push_back(row["id"]);
  // Sorted as text, so "-0.25" precedes "-1.00" and "10.00" comes last; the inactive SKU e is
  // still listed.
  EXPECT_EQ(listed, (std::vector<std::int64_t>{b, a, d, f, e, c}));
  auto first = data_of("ListProductSkus", {{"product_id", p}})[0];
  EXPECT_EQ(first, Json({{"id", b},
                         {"product_id", p},
                         {"attr1_name", "SPH"},
                         {"attr1_value", "-0.25"},
                         {"attr2_name", "CYL"},
                         {"attr2_value", "0.00"},
                         {"attr3_name", ""},
                         {"attr3_value", ""},
                         {"purchase_price", 0.0},
                         {"sale_price", 100.0},
                         {"barcode", ""},
                         {"batch_no", ""},
                         {"expiry_date", ""},
                         {"status", 1}}));

  std::vector<std::int64_t> cells;
  for (const auto& cell : data_of("GetLensMatrix", {{"product_id", p}})) cells.push_back(cell["sku_id"]);
  // Sorted numerically by sphere and then cylinder, with the inactive e left out: -1, -0.25, then
  // 0 with cylinders -1 and -0.5, then 10.
  EXPECT_EQ(cells, (std::vector<std::int64_t>{a, b, f, d, c}));

  // A text that is not a number sorts as zero.
  auto odd = sku(p, "abc", "0.00");
  cells.clear();
  for (const auto& cell : data_of("GetLensMatrix", {{"product_id", p}})) cells.push_back(cell["sku_id"]);
  // "abc" sorts as sphere 0 with cylinder 0, so it falls after d (cylinder -0.5), where the
  // inactive e would have been.
  EXPECT_EQ(cells, (std::vector<std::int64_t>{a, b, f, d, odd, c}));
  // A negative id is used as sent and finds nothing.
  EXPECT_EQ(data_of("GetLensMatrix", {{"product_id", -p}}), Json::array());
}

TEST_F(LensSkus, MatrixSumsWarehousesAndShowsBoxes) {
  auto p = product("单光镜片");
  auto two = sku(p, "-1.00", "0.00");
  auto none = sku(p, "-2.00", "0.00");
  stock(two, 1, 3);
  stock(two, 2, 4.5);
  auto quantities = [&](std::int64_t warehouse) {
    std::vector<double> out;
    for (const auto& cell : data_of("GetLensMatrix", {{"product_id", p}, {"warehouse_id", warehouse}})) {
      out.push_back(cell["quantity"]);
    }
    return out;
  };
  // Warehouse 0 sums every warehouse (3 + 4.5 = 7.5), a named warehouse counts only its own rows,
  // and a warehouse with no rows shows 0.
  EXPECT_EQ(quantities(0), (std::vector<double>{0, 7.5}));
  EXPECT_EQ(quantities(2), (std::vector<double>{0, 4.5}));
  EXPECT_EQ(quantities(3), (std::vector<double>{0, 0}));

  // Zone / shelf / box, the shelf deleted afterwards.
  auto zone = location("A区", "/");
  auto shelf = location("货架1", "/" + std::to_string(zone) + "/");
  auto box = location("盒7", "/" + std::to_string(zone) + "/" + std::to_string(shelf) + "/", two);
  // The box's path still names the deleted shelf's id, which the name lookup then skips.
  exec("DELETE FROM wh_location WHERE id = ?", {shelf});
  auto cells = data_of("GetLensMatrix", {{"product_id", p}});
  EXPECT_EQ(cells[1], Json({{"sku_id", two},
                            {"sph", "-1.00"},
                            {"cyl", "0.00"},
                            {"add", ""},
                            {"sale_price", 100.0},
                            {"quantity", 7.5},
                            {"location_id", box},
                            {"location", "A区/盒7"}}));
  // The -2.00 SKU comes first and has no box bound, so its location fields are zero and empty.
  EXPECT_EQ(cells[0]["sku_id"], none);
  EXPECT_EQ(cells[0]["location_id"], 0);
  EXPECT_EQ(cells[0]["location"], "");

  // A book without the location table shows no boxes.
  exec("DROP TABLE wh_location");
  // Without the location table the matrix still succeeds; the box fields fall back to 0 and "".
  EXPECT_FALSE(whLocationExists(db()));
  for (const auto& cell : data_of("GetLensMatrix", {{"product_id", p}})) {
    EXPECT_EQ(cell["location_id"], 0);
    EXPECT_EQ(cell["location"], "");
  }
}

TEST_F(LensSkus, RestockInfoReadsTheSettingSupplierAndLastPrices) {
  auto p = product("单光镜片");
  auto sku_a = sku(p, "-1.00", "0.00");
  auto sku_b = sku(p, "-2.00", "0.00");
  // With no alert setting, supplier or purchase, every field is zero or empty and no request
  // fails.
  EXPECT_EQ(data_of("GetLensRestockInfo", {{"product_id", p}}), Json({{"sku_min_qty", 0},
                                                                      {"alert_active", 0},
                                                                      {"alert_mode", ""},
                                                                      {"supplier_id", 0},
                                                                      {"supplier_name", ""},
                                                                      {"last_prices", Json::object()}}));

  exec("INSERT INTO stock_alert_config (product_id, alert_mode, sku_min_qty, is_active) VALUES (?, 'sku', 3, 1)", {p});
  auto first = exec("INSERT INTO partner (code, name) VALUES ('S1', '甲供应商')");
  auto second = exec("INSERT INTO partner (code, name) VALUES ('S2', '乙供应商')");
  auto order = [&](const std::string& no, std::int64_t supplier, int status) {
    return exec("INSERT INTO purchase_order (order_no, supplier_id, order_date, status) VALUES (?, ?, '2026-01-01', ?)",
                {no, supplier, status});
  };
  auto o1 = order("P1", first, 1);
  auto o2 = order("P2", second, 1);
  auto o3 = order("P3", first, 0);
  auto other = product("另一镜片");
  // o4 is a later order from the first supplier, but it only buys the other product, so it cannot
  // decide this product's supplier.
  auto o4 = order("P4", first, 1);
  exec("INSERT INTO purchase_order_item (order_id, product_id, quantity, price) VALUES (?, ?, 1, 10)", {o1, p});
  exec("INSERT INTO purchase_order_item (order_id, product_id, quantity, price) VALUES (?, ?, 1, 11)", {o2, p});
  exec("INSERT INTO purchase_order_item (order_id, product_id, quantity, price) VALUES (?, ?, 1, 12)", {o3, p});
  exec("INSERT INTO purchase_order_item (order_id, product_id, quantity, price) VALUES (?, ?, 1, 13)", {o4, other});
  auto info = data_of("GetLensRestockInfo", {{"product_id", p}});
  EXPECT_EQ(info["sku_min_qty"], 3);
  EXPECT_EQ(info["alert_active"], 1);
  EXPECT_EQ(info["alert_mode"], "sku");
  // The supplier comes from the latest order for this product whose status is 1: o2 is later than
  // o1, and o3 has status 0.
  EXPECT_EQ(info["supplier_id"], second);
  EXPECT_EQ(info["supplier_name"], "乙供应商");
  // The purchase lines carry no SKU yet, so no SKU price can be given.
  EXPECT_EQ(info["last_prices"], Json::object());

  // Purchase lines that keep their SKU give the latest price of each.
  if (scalar("SELECT COUNT(*) FROM pragma_table_info('purchase_order_item') WHERE name = 'sku_id'").as_int() == 0) {
    exec("ALTER TABLE purchase_order_item ADD COLUMN sku_id INTEGER DEFAULT 0");
  }
  exec("UPDATE purchase_order_item SET sku_id = ? WHERE order_id IN (?, ?, ?)", {sku_a, o1, o2, o3});
  exec("INSERT INTO purchase_order_item (order_id, product_id, sku_id, quantity, price) VALUES (?, ?, ?, 1, 9)",
       {o1, p, sku_b});
  info = data_of("GetLensRestockInfo", {{"product_id", p}});
  // sku_a was bought at 10, 11 and 12, but o3 is excluded, leaving o2's 11 as the latest; the keys
  // are SKU ids written as text.
  EXPECT_EQ(info["last_prices"], Json({{std::to_string(sku_a), 11.0}, {std::to_string(sku_b), 9.0}}));

  // A supplier row that is gone leaves the name empty; missing tables leave zeros.
  exec("DELETE FROM partner WHERE id = ?", {second});
  // The supplier id is still taken from the order; only the name lookup comes back empty.
  EXPECT_EQ(data_of("GetLensRestockInfo", {{"product_id", p}})["supplier_name"], "");
  exec("DROP TABLE stock_alert_config");
  info = data_of("GetLensRestockInfo", {{"product_id", p}});
  EXPECT_EQ(info["sku_min_qty"], 0);
  // Without the alert table the setting falls back to zeros while the supplier is still found.
  EXPECT_EQ(info["supplier_id"], second);
}

// A book of the general industry, which has no product_sku table.
class LensSkusInGeneralBook : public orlu::testing::OpenBookTest {};

TEST_F(LensSkusInGeneralBook, ReachTheModuleAndAnswerTheMissingTable) {
  auto expected = db().Query("SELECT id FROM product_sku");
  // The direct query fails, and its error text is the message the action is expected to repeat.
  ASSERT_FALSE(expected);
  auto out = module_action_answer(
      run_action(BookView{db_handle(), "general"}, "eyewear.GetLensMatrix", R"({"product_id":1})"));
  EXPECT_FALSE(out.success);
  // The "eyewear." prefix reaches the module from another industry's book, and the missing table
  // surfaces as kDatabaseFailure followed by the database's own message.
  EXPECT_EQ(out.message, std::string(kDatabaseFailure) + expected.error().message);
}

}  // namespace
}  // namespace orlu::industry::eyewear
