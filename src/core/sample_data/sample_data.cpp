/*
 * Builds a small fixed sample shop in the open book: warehouses, categories, products, customers
 * and suppliers, then purchase and sales orders whose lines move stock through the order flow and
 * whose paid amounts get payment records. Orders name products and partners by code, and the
 * code-to-id maps filled while writing master data resolve them, so master data must be written
 * before any order. psiInsertTestData writes everything through the caller's Queryer and leaves
 * rollback to the caller, while generate_test_data opens that transaction itself and either wipes
 * the business tables first or refuses a book that already has products. Only the partly paid
 * sales amounts and the sales pay methods vary between runs; both come from a generator seeded
 * with the current time.
 */
#include "core/sample_data/sample_data.h"

#include <fmt/format.h>

#include <array>
#include <chrono>
#include <map>
#include <random>
#include <span>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/dates.h"
#include "books/current_book.h"
#include "core/master_data/master_data.h"
#include "core/master_data/partner_types.h"
#include "core/master_data/partners.h"
#include "core/orders/order_flow.h"

namespace orlu::core {

namespace {

// One product row. Its category must be one of the names in kCategories, because the product
// insert resolves it with map::at, which throws on a name it does not hold.
struct SampleProduct {
  std::string_view code, name, category, spec, unit;
  double purchase_price, sale_price;
};

// Written in this order before any product, so each product's category text can be turned into an
// id.
constexpr std::array<std::string_view, 4> kCategories = {"饮料", "休闲食品", "日用品", "文具"};

// The codes are what order lines use to find a product. The two prices only fill the product row,
// because every order line carries its own price.
constexpr std::array<SampleProduct, 16> kProducts = {{
    {"SP001", "可口可乐 500ml", "饮料", "瓶装", "瓶", 2.5, 3.5},
    {"SP002", "农夫山泉 550ml", "饮料", "瓶装", "瓶", 1.2, 2},
    {"SP003", "雪碧 500ml", "饮料", "瓶装", "瓶", 2.5, 3.5},
    {"SP004", "红牛 250ml", "饮料", "罐装", "罐", 5, 7},
    {"SP005", "康师傅红烧牛肉面", "休闲食品", "袋装", "袋", 3.5, 5},
    {"SP006", "奥利奥饼干 116g", "休闲食品", "袋装", "袋", 6.5, 9.5},
    {"SP007", "士力架巧克力 40g", "休闲食品", "条装", "条", 3, 5},
    {"SP008", "统一冰红茶 500ml", "饮料", "瓶装", "瓶", 2, 3.5},
    {"SP009", "舒肤佳香皂 115g", "日用品", "盒装", "块", 5, 7.5},
    {"SP010", "心相印纸巾 100抽", "日用品", "包装", "包", 2.5, 4},
    {"SP011", "佳洁士牙膏 120g", "日用品", "支装", "支", 8, 12},
    {"SP012", "中性笔 0.5mm", "文具", "黑色", "支", 1, 2},
    {"SP013", "A4 打印纸 70g", "文具", "500张/包", "包", 18, 25},
    {"SP014", "订书机 中号", "文具", "金属", "个", 12, 18},
    {"SP015", "橡皮擦", "文具", "白色", "块", 0.5, 1},
    {"SP016", "六神花露水 195ml", "日用品", "瓶装", "瓶", 12, 18},
}};

struct SamplePartner {
  std::string_view code, name, contact, phone, address;
};

// Customer codes are the keys kSalesOrders uses. They begin with C and supplier codes with S, so
// merging both into one map loses no entry.
constexpr std::array<SamplePartner, 6> kCustomers = {{
    {"C001", "张三便利店", "张三", "13800138001", "北京市朝阳区建国路 88 号"},
    {"C002", "华联超市望京店", "李经理", "13900139002", "北京市朝阳区望京西路 12 号"},
    {"C003", "李四杂货铺", "李四", "13700137003", "北京市海淀区中关村大街 1 号"},
    {"C004", "王五饮品店", "王五", "13600136004", "上海市徐汇区漕宝路 100 号"},
    {"C005", "阳光小卖部", "陈老板", "13500135005", "深圳市南山区科技园 88 号"},
    {"C006", "夜来香餐吧", "夜总", "13300133006", "广州市天河区珠江新城 9 号"},
}};

constexpr std::array<SamplePartner, 5> kSuppliers = {{
    {"S001", "可口可乐华南分公司", "刘经理", "020-82216001", "广州市萝岗区"},
    {"S002", "康师傅食品天津厂", "周采购", "022-66285002", "天津市经济开发区"},
    {"S003", "宝洁广州办事处", "王主任", "020-38763003", "广州市黄埔区"},
    {"S004", "晨光文具批发部", "孙总", "021-58834004", "上海市浦东新区"},
    {"S005", "统一企业（中国）", "黄主管", "021-64475005", "上海市闵行区"},
}};

// Quantity is in the product's base unit. The line amount is quantity × price, so {"SP001", 200,
// 2.5} comes to 500.
struct SampleLine {
  std::string_view product;
  double quantity, price;
};

// The order's date is today minus days_ago, and backup_warehouse picks the backup warehouse over
// the main one. The lines span points into the static arrays below, which live for the whole
// program.
struct SampleOrder {
  std::string_view partner;
  int days_ago;
  int payment_status;  // 2 paid, 1 partly paid, 0 unpaid
  bool backup_warehouse;
  std::span<const SampleLine> lines;
};

// Each purchase line uses the product's purchase price. kPo1 totals 200×2.5 + 150×2.5 + 100×2 =
// 1075.
constexpr SampleLine kPo1[] = {{"SP001", 200, 2.5}, {"SP003", 150, 2.5}, {"SP008", 100, 2}};
constexpr SampleLine kPo2[] = {{"SP005", 300, 3.5}, {"SP002", 500, 1.2}};
constexpr SampleLine kPo3[] = {{"SP009", 100, 5}, {"SP010", 200, 2.5}, {"SP011", 60, 8}, {"SP016", 50, 12}};
constexpr SampleLine kPo4[] = {{"SP012", 500, 1}, {"SP013", 50, 18}, {"SP014", 30, 12}, {"SP015", 200, 0.5}};
constexpr SampleLine kPo5[] = {{"SP004", 80, 5}, {"SP006", 100, 6.5}, {"SP007", 150, 3}};
constexpr SampleLine kPo6[] = {{"SP001", 100, 2.5}, {"SP002", 200, 1.2}};

// Order numbers follow the array positions. Only the fourth order, the stationery, goes into the
// backup warehouse, and only the last one is unpaid.
const std::array<SampleOrder, 6> kPurchaseOrders = {{
    {"S001", 12, 2, false, kPo1},
    {"S002", 10, 2, false, kPo2},
    {"S003", 9, 2, false, kPo3},
    {"S004", 7, 2, true, kPo4},
    {"S005", 5, 2, false, kPo5},
    {"S001", 3, 0, false, kPo6},
}};

// Sales lines use the products' sale prices, and no product is sold in more than was bought
// (SP001: 300 bought, 24+12+12 sold). kSo1 totals 24×3.5 + 12×5 = 144.
constexpr SampleLine kSo1[] = {{"SP001", 24, 3.5}, {"SP005", 12, 5}};
constexpr SampleLine kSo2[] = {{"SP002", 60, 2}, {"SP008", 24, 3.5}, {"SP010", 30, 4}};
constexpr SampleLine kSo3[] = {{"SP003", 12, 3.5}, {"SP006", 6, 9.5}};
constexpr SampleLine kSo4[] = {{"SP001", 12, 3.5}, {"SP004", 6, 7}};
constexpr SampleLine kSo5[] = {{"SP011", 4, 12}, {"SP016", 2, 18}};
constexpr SampleLine kSo6[] = {{"SP012", 50, 2}, {"SP015", 30, 1}};
constexpr SampleLine kSo7[] = {{"SP004", 20, 7}, {"SP006", 30, 9.5}, {"SP007", 30, 5}};
constexpr SampleLine kSo8[] = {{"SP002", 100, 2}, {"SP008", 50, 3.5}};
constexpr SampleLine kSo9[] = {{"SP005", 24, 5}, {"SP009", 6, 7.5}};
constexpr SampleLine kSo10[] = {{"SP013", 5, 25}, {"SP014", 2, 18}};
constexpr SampleLine kSo11[] = {{"SP001", 12, 3.5}, {"SP002", 24, 2}, {"SP010", 12, 4}};
constexpr SampleLine kSo12[] = {{"SP004", 10, 7}, {"SP011", 3, 12}, {"SP016", 2, 18}};

// Sales orders go out of the backup warehouse when they carry stationery kept there.
constexpr bool from_backup(std::span<const SampleLine> lines) {
  for (const auto& line : lines) {
    // These four codes are the products kPo4 brings into the backup warehouse, so a sale that
    // carries them draws on stock that is held there. No sample sales order mixes them with other
    // products.
    if (line.product == "SP012" || line.product == "SP013" || line.product == "SP014" || line.product == "SP015") {
      return true;
    }
  }
  return false;
}

// Status 1 marks the two partly paid orders and 0 the two unpaid ones. The last order has days_ago
// 0 and so is dated today.
const std::array<SampleOrder, 12> kSalesOrders = {{
    {"C001", 11, 2, from_backup(kSo1), kSo1},
    {"C002", 10, 2, from_backup(kSo2), kSo2},
    {"C003", 9, 2, from_backup(kSo3), kSo3},
    {"C004", 8, 1, from_backup(kSo4), kSo4},
    {"C001", 7, 2, from_backup(kSo5), kSo5},
    {"C005", 6, 2, from_backup(kSo6), kSo6},
    {"C006", 5, 2, from_backup(kSo7), kSo7},
    {"C002", 4, 2, from_backup(kSo8), kSo8},
    {"C003", 3, 1, from_backup(kSo9), kSo9},
    {"C004", 2, 0, from_backup(kSo10), kSo10},
    {"C001", 1, 2, from_backup(kSo11), kSo11},
    {"C006", 0, 0, from_backup(kSo12), kSo12},
}};

// Pay-method codes of the book's built-in pay methods: 现金, 微信, 支付宝, 银行转账.
constexpr std::array<std::string_view, 4> kCustomerPayMethods = {"cash", "wechat", "alipay", "bank"};
// Every purchase payment is recorded as a bank transfer, which is also one of the methods a
// customer can draw.
constexpr std::string_view kBankTransfer = "bank";

// Wiped, in this order, before a generation that asks for it.
constexpr std::array<std::string_view, 15> kWipedTables = {
    "sales_order_item",
    "sales_order",
    "purchase_order_item",
    "purchase_order",
    "stock_adjust_item",
    "stock_adjust",
    "stock_transfer_item",
    "stock_transfer",
    "payment_record",
    "stock_log",
    "stock",
    "product",
    "partner_type_link",
    "partner",
    "product_category",
};

// Keeps the error kind and puts the prefix before the message. A success passes through unchanged.
Status prefixed(Status s, std::string_view prefix) {
  if (!s) return fail(s.error().kind, std::string(prefix) + s.error().message);
  return s;
}

// The same prefixing for a result that carries a value, so that value survives on success.
template <class T>
Result<T> prefixed(Result<T> r, std::string_view prefix) {
  if (!r) return fail(r.error().kind, std::string(prefix) + r.error().message);
  return r;
}

// Answers the row id the database reports for the statement. An error is passed on unchanged.
Result<std::int64_t> insert(db::Queryer& tx, std::string_view sql, const db::Params& params) {
  auto done = tx.Exec(sql, params);
  if (!done) return std::unexpected(done.error());
  return done->last_insert_id;
}

// The warehouse of that name, as it is; else a new one, which becomes the
// book's only default warehouse when `is_default` is set.
Result<std::int64_t> psiEnsureWarehouse(db::Queryer& tx, std::string_view name, std::string_view address,
                                        std::string_view manager, bool is_default) {
  // When several warehouses share the name, the lowest id wins.
  auto found = tx.QueryRow("SELECT id FROM warehouse WHERE name = ? ORDER BY id LIMIT 1", {name});
  if (!found) return std::unexpected(found.error());
  if (*found) return (*found)->get_int(0);
  // Clearing the flags before the insert means the clear cannot touch the new row.
  if (is_default) ORLU_RETURN_IF_ERROR(run(tx, "UPDATE warehouse SET is_default = 0"));
  return insert(tx, "INSERT INTO warehouse (name, address, manager, is_default, status) VALUES (?,?,?,?,1)",
                {name, address, manager, is_default ? 1 : 0});
}

// Always inserts. Unlike warehouses, no category of the same name is looked for first.
Result<std::int64_t> psiInsertCategory(db::Queryer& tx, std::string_view name) {
  return insert(tx, "INSERT INTO product_category (name) VALUES (?)", {name});
}

// Inserts the partners with their type link; answers code → id.
Result<std::map<std::string_view, std::int64_t>> insert_partners(db::Queryer& tx,
                                                                 std::span<const SamplePartner> partners,
                                                                 std::int64_t type_id, std::string_view failure) {
  // The keys are views into the static partner tables, so they stay valid for as long as the map
  // is used.
  std::map<std::string_view, std::int64_t> ids;
  for (const auto& p : partners) {
    auto id =
        prefixed(insert(tx, "INSERT INTO partner (code, name, contact, phone, address, status) VALUES (?,?,?,?,?,1)",
                        {p.code, p.name, p.contact, p.phone, p.address}),
                 failure);
    if (!id) return std::unexpected(id.error());
    // A type id of 0 or less skips the link and leaves the partner without a type.
    if (type_id > 0) ORLU_RETURN_IF_ERROR(prefixed(link_partner_type(tx, *id, type_id), failure));
    ids[p.code] = *id;
  }
  return ids;
}

// The draws of one generation: the partly paid share of a sales order, then
// its pay method.
class SampleDraws {
 public:
  // The same seed replays the same partly paid shares and pay methods, in the same order.
  explicit SampleDraws(std::uint64_t seed) : gen_(seed) {}
  // Uniform in [0, 1).
  double unit() { return static_cast<double>(gen_() >> 11) * 0x1.0p-53; }
  // This is a modulo 4 over a 64-bit draw. Because 2^64 is a multiple of 4, each method is equally
  // likely.
  std::string_view pay_method() { return kCustomerPayMethods[gen_() % kCustomerPayMethods.size()]; }

 private:
  // The draws are shared in sequence: a partly paid sale takes one draw for its share, then every
  // paid sale takes one for its method.
  std::mt19937_64 gen_;
};

// Ties an order kind to the column naming its partner, its remark, its failure prefix and the sign
// of its stock movements. The kind is held by reference to the order_flow constants.
struct OrderKindText {
  const order_flow::OrderKind& kind;
  std::string_view party_column;
  std::string_view remark;
  std::string_view failure;
  // 1 for purchases, which bring stock in, and -1 for sales, which take it out.
  int direction;  // of its stock movements
};

const OrderKindText kPurchaseText{order_flow::kPurchase, "supplier_id", "测试数据 - 采购入库", "插入采购单失败: ", 1};
const OrderKindText kSalesText{order_flow::kSales, "customer_id", "测试数据 - 销售出库", "插入销售单失败: ", -1};

// The state that insert_order reads. The warehouses, products and partners must be filled before
// the first order is written.
struct SampleBook {
  SystemTime at;
  // Today's date as digits. Every order number uses it, even for orders dated earlier.
  std::string today_digits;
  std::int64_t main_warehouse = 0;
  std::int64_t backup_warehouse = 0;
  std::map<std::string_view, std::int64_t> products;
  std::map<std::string_view, std::int64_t> partners;
};

double order_total(const SampleOrder& order) {
  double total = 0;
  // For kPo1: 500 + 375 + 200 = 1075.
  for (const auto& line : order.lines) total += line.quantity * line.price;
  return total;
}

// Writes one approved order with its lines and their movements; answers its id.
Result<std::int64_t> insert_order(db::Queryer& tx, const SampleBook& book, const OrderKindText& text, int number,
                                  const SampleOrder& order, const std::string& order_date, double paid,
                                  int payment_status) {
  const auto& kind = text.kind;
  double total_qty = 0;
  // For kPo1: 200 + 150 + 100 = 450.
  for (const auto& line : order.lines) total_qty += line.quantity;
  const std::int64_t warehouse = order.backup_warehouse ? book.backup_warehouse : book.main_warehouse;
  // The kind's prefix, today's digits, then the number padded to three digits, so number 7 ends in
  // "007". Numbering starts again at 1 for each kind.
  const std::string order_no = fmt::format("{}{}{:03d}", kind.prefix, book.today_digits, number);
  // The header is written as approved (status 1, audit_status 1). Its table and partner column
  // come from the kind and the text, and all values are bound. map::at throws for a partner code
  // that was not inserted.
  auto id =
      prefixed(insert(tx,
                      fmt::format("INSERT INTO {} (order_no, {}, warehouse_id, order_date, total_amount, total_qty, "
                                  "paid_amount, payment_status, status, audit_status, remark) "
                                  "VALUES (?,?,?,?,?,?,?,?,1,1,?)",
                                  kind.header_table, text.party_column),
                      {order_no, book.partners.at(order.partner), warehouse, order_date, order_total(order), total_qty,
                       paid, payment_status, text.remark}),
               text.failure);
  // The error already carries text.failure, so it is returned as it is.
  if (!id) return id;
  for (const auto& line : order.lines) {
    const std::int64_t product = book.products.at(line.product);
    ORLU_RETURN_IF_ERROR(
        prefixed(run(tx,
                     fmt::format("INSERT INTO {} (order_id, product_id, quantity, price, amount) VALUES (?,?,?,?,?)",
                                 kind.line_table),
                     {*id, product, line.quantity, line.price, line.quantity * line.price}),
                 text.failure));
    // Passes the signed movement, so a sales line of 24 gives -24, together with the direction,
    // the unsigned quantity and the line's price.
    ORLU_RETURN_IF_ERROR(order_flow::book_line(tx, kind, *id, warehouse, product, text.direction * line.quantity,
                                               text.direction, line.quantity, line.price));
  }
  return id;
}

// One payment row for each paid order, dated on the order's own date.
Status insert_payment(db::Queryer& tx, std::string_view biz_type, std::int64_t order_id, double amount,
                      std::string_view pay_method, const std::string& pay_date, std::string_view remark) {
  return run(tx,
             "INSERT INTO payment_record (biz_type, order_id, amount, pay_method, pay_date, remark) "
             "VALUES (?,?,?,?,?,?)",
             {biz_type, order_id, amount, pay_method, pay_date, remark});
}

// If the date cannot be shifted, today's date is used rather than failing the generation.
std::string days_before(SystemTime at, int days) { return add_days(local_date(at), -days).value_or(local_date(at)); }

}  // namespace

Result<tdStats> psiInsertTestData(db::Queryer& tx) {
  SampleBook book;
  // One clock reading serves every date, every order number and the seed, so all of them agree.
  book.at = now();
  book.today_digits = local_date_digits(book.at);

  // The main warehouse becomes the default only when no warehouse of that name exists yet.
  auto main = psiEnsureWarehouse(tx, "主仓库", "公司仓库", "张主管", true);
  if (!main) return std::unexpected(main.error());
  auto backup = psiEnsureWarehouse(tx, "备用仓库", "二号仓", "李副主管", false);
  if (!backup) return std::unexpected(backup.error());
  book.main_warehouse = *main;
  book.backup_warehouse = *backup;

  std::map<std::string_view, std::int64_t> categories;
  for (std::string_view name : kCategories) {
    auto id = psiInsertCategory(tx, name);
    if (!id) return std::unexpected(id.error());
    categories[name] = *id;
  }

  // OR IGNORE skips a row that conflicts with an existing one instead of failing, so the lookups
  // below find whichever row is there.
  ORLU_RETURN_IF_ERROR(run(tx,
                           "INSERT OR IGNORE INTO partner_type (code, name, sort_order, built_in) VALUES "
                           "('supplier','供应商',1,1), ('customer','客户',2,1), ('member','会员',3,1)"));
  auto customer_type = partner_type_id(tx, "customer");
  if (!customer_type) return std::unexpected(customer_type.error());
  auto supplier_type = partner_type_id(tx, "supplier");
  if (!supplier_type) return std::unexpected(supplier_type.error());

  // min_stock is fixed at 10 for every sample product.
  for (const auto& p : kProducts) {
    auto id =
        prefixed(insert(tx,
                        "INSERT INTO product (code, name, category_id, spec, unit, purchase_price, sale_price, "
                        "min_stock, status) VALUES (?,?,?,?,?,?,?,10,1)",
                        {p.code, p.name, categories.at(p.category), p.spec, p.unit, p.purchase_price, p.sale_price}),
                 fmt::format("插入商品 {} 失败: ", p.name));
    if (!id) return std::unexpected(id.error());
    book.products[p.code] = *id;
  }

  auto customers = insert_partners(tx, kCustomers, *customer_type, "插入客户失败: ");
  if (!customers) return std::unexpected(customers.error());
  auto suppliers = insert_partners(tx, kSuppliers, *supplier_type, "插入供应商失败: ");
  if (!suppliers) return std::unexpected(suppliers.error());
  // All partner codes go into one map; merge keeps a customer's id if a supplier ever had the same
  // code.
  book.partners = std::move(*customers);
  book.partners.merge(*suppliers);

  SampleDraws draws(static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(book.at.time_since_epoch()).count()));

  // Purchase and sales orders are numbered separately, each from 1.
  int number = 0;
  for (const auto& order : kPurchaseOrders) {
    const std::string date = days_before(book.at, order.days_ago);
    // A purchase is either paid in full or not at all, so status 1 would record 0 paid here.
    const double paid = order.payment_status == 2 ? order_total(order) : 0;
    auto id = insert_order(tx, book, kPurchaseText, ++number, order, date, paid, order.payment_status);
    if (!id) return std::unexpected(id.error());
    // A payment row is written only when something was paid, so the unpaid sixth order gets none.
    if (paid > 0) {
      ORLU_RETURN_IF_ERROR(insert_payment(tx, "purchase", *id, paid, kBankTransfer, date, "测试数据 - 货款结清"));
    }
  }

  number = 0;
  for (const auto& order : kSalesOrders) {
    const std::string date = days_before(book.at, order.days_ago);
    double paid = 0;
    if (order.payment_status == 2) paid = order_total(order);
    // The share lies between 30% and 70% of the total. For kSo4, 12×3.5 + 6×7 = 84, and a draw of
    // 0.5 gives 84 × 0.5 = 42.
    if (order.payment_status == 1) paid = order_total(order) * (0.3 + 0.4 * draws.unit());
    auto id = insert_order(tx, book, kSalesText, ++number, order, date, paid, order.payment_status);
    if (!id) return std::unexpected(id.error());
    if (paid > 0) {
      // The pay method is drawn only for paid orders, and after the share draw, which keeps the
      // sequence of draws fixed.
      ORLU_RETURN_IF_ERROR(insert_payment(tx, "sales", *id, paid, draws.pay_method(), date, "测试数据 - 客户付款"));
    }
  }

  // The counts come from the sample tables rather than from rows counted: 16, 6, 5, 6 and 12.
  return tdStats{static_cast<std::int64_t>(kProducts.size()), static_cast<std::int64_t>(kCustomers.size()),
                 static_cast<std::int64_t>(kSuppliers.size()), static_cast<std::int64_t>(kPurchaseOrders.size()),
                 static_cast<std::int64_t>(kSalesOrders.size())};
}

Result<tdStats> generate_test_data(bool wipe_first) {
  // An id of 0 means no book is open.
  if (books::psiCurrentTenantID() == 0) return fail(ErrorKind::refused, "请先打开账套");
  auto db = books::psiGetDB();
  if (!db) return std::unexpected(db.error());
  tdStats stats;
  // The check, the wipe and every insert share this transaction, so a failure at any point also
  // undoes the wipe.
  auto done = in_transaction(**db, [&](db::Tx& tx) -> Status {
    if (!wipe_first) {
      // Without a wipe, only existing products block the generation; other existing rows do not.
      auto products = query_int(tx, "SELECT COUNT(*) FROM product");
      if (!products) return std::unexpected(products.error());
      if (*products > 0) {
        return fail(ErrorKind::refused,
                    fmt::format("当前账套已有 {} 个商品，请勾选「先清空再生成」或先手动清理", *products));
      }
    }
    // Rows that point at others are deleted before the rows they point at, which is why the list
    // is ordered lines, then headers, then stock, then master data.
    if (wipe_first) {
      // The id sequences stay: rows of other tables that still name a wiped
      // row must never come to name a new one.
      for (std::string_view table : kWipedTables) {
        ORLU_RETURN_IF_ERROR(
            prefixed(run(tx, fmt::format("DELETE FROM {}", table)), fmt::format("清空 {} 失败: ", table)));
      }
    }
    auto written = psiInsertTestData(tx);
    if (!written) return std::unexpected(written.error());
    stats = *written;
    return {};
  });
  // stats is set only when the transaction succeeded.
  if (!done) return std::unexpected(done.error());
  return stats;
}

std::string test_data_summary(const tdStats& stats) {
  return fmt::format("已生成测试数据：{} 个商品 / {} 个客户 / {} 个供应商 / {} 张采购单 / {} 张销售单", stats.products,
                     stats.customers, stats.suppliers, stats.purchase_orders, stats.sales_orders);
}

}  // namespace orlu::core
